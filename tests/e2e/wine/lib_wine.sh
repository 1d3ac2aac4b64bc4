# The end-to-end harness for the Windows program under Wine, sourced after lib.sh:
# tockly.exe runs in the Windows tests' private Wine prefix under the build tree (made
# once a run by scripts/test.sh, or here when there is none), with no settings of
# earlier runs. Every window of a Windows program is an X window named by its title; Wine's own
# explorer.exe embeds the tray icons.

WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=$(dirname "$WINE")/wineserver
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries of the Linux desktop for Windows shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# A language of the user's settings, so that the time format is known (h:mm:ss tt).
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
[ -d "$WINEPREFIX/drive_c" ] || sh "$(dirname "${BASH_SOURCE[0]}")/../../windows/make_prefix.sh" "$WINEPREFIX"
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

# The program's icon in the notification area. Wine's explorer.exe shows it in a "Wine
# System Tray" window of its own where no tray host is given: one trayer docks is not
# told its place on the screen (trayer sends the docked window no synthetic
# ConfigureNotify), and Wine then takes clicks on it for clicks elsewhere. The first icon
# sits at the window's left end.
e2e_tray_icon() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"explorer.exe"' || continue
        echo "$w"
        return 0
    done
    return 1
}
