# The end-to-end harness for the Windows program under Wine, sourced after lib.sh:
# tockly.exe runs in the Windows tests' private Wine prefix under the build tree (made
# once a run by scripts/test.sh, or on the first start), with no settings of earlier
# runs. Every window of a Windows program is an X window named by its title; Wine's own
# explorer.exe embeds the tray icons.

WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=$(dirname "$WINE")/wineserver
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A language of the user's settings, so that the time format is known (h:mm:ss tt).
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
mkdir -p "$WINEPREFIX"
"$WINE" reg delete 'HKCU\software\tockly_3_en' /f >/dev/null 2>&1 || true
# Nothing of the prefix is left running from before the desktop (no tray without one).
"$WINESERVER" -w

# Wine's server and its explorer outlive the program: ended before the desktop goes.
wine_cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
    e2e_cleanup
}
trap wine_cleanup EXIT

wine_reg_value() {
    "$WINE" reg query 'HKCU\software\tockly_3_en' /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { print $3 }'
}

e2e_start() {
    (cd "$E2E_TMP" && exec "$WINE" "$PROGRAM" "$@") >"$E2E_TMP/program.log" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
    # A new prefix is made by the first start, which takes a while on a busy machine.
    e2e_wait_window main 600 || e2e_fail "the main window did not come up"
}

# The program's icon in the tray host: Wine's explorer.exe embeds it as a small window
# of its own.
e2e_tray_icon() {
    local host w
    for host in $(xdotool search --class trayer 2>/dev/null); do
        for w in $(xwininfo -tree -id "$host" 2>/dev/null | awk '$2 ~ /^"/ || /explorer.exe/ {print $1}'); do
            xprop -id "$w" WM_CLASS 2>/dev/null | grep -q 'explorer.exe' || continue
            xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
            echo "$w"
            return 0
        done
    done
    return 1
}
