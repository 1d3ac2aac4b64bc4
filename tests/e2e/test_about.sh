#!/usr/bin/env bash
# The About window on a real desktop: the About button opens it centred over the main
# window and on top; a click on the link hands the configured address to the desktop's
# URL handler (a recording stand-in that opens a window of its own, as a browser would)
# without holding the program up; the About window stays open, gives way to the other
# program while that is active and is on top again once the program is active again, also
# when the program is brought back by a press on About's caption bar, which then is drawn
# active; Close brings the main window back.
source "$(dirname "$0")/lib.sh" "$1"

homepage=$(sed -n 's/^TOCKLY_HOMEPAGE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$homepage" ] || e2e_fail "no TOCKLY_HOMEPAGE in the build's cache"

# The URL handler the program finds first: records its arguments, opens a window of
# another program and takes its time to finish.
mkdir -p "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/xdg-open" <<EOF
#!/bin/sh
echo \$\$ >>"$E2E_TMP/handler.pids"
for arg in "\$@"; do printf '%s\n' "\$arg"; done >>"$E2E_TMP/opened"
xmessage -name browser -title Browser -timeout 60 "the page" &
echo \$! >>"$E2E_TMP/handler.pids"
sleep 6
touch "$E2E_TMP/handler.done"
EOF
chmod +x "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"
unset BROWSER DEFAULT_BROWSER

e2e_desktop
e2e_start
main=$(e2e_window main)

above() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
# True when window $1 lies above window $2 in the window manager's stacking order.
stacked_above() {
    xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | tr ' ' '\n' | grep '^0x' |
        awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
            '$1 == a { ia = NR } $1 == b { ib = NR } END { exit !(ia && ib && ia > ib) }'
}
# Clicks at a point of a window's client area of the given size: a frame the program
# draws itself (equal borders left, right and bottom, a caption bar on top) is skipped.
click_client() {
    local win=$1 cw=$2 ch=$3 x=$4 y=$5 w h b
    read -r _ _ w h <<<"$(e2e_geometry "$win")"
    b=$(((w - cw) / 2))
    e2e_click "$win" $((b + x)) $((h - ch - b + y))
}
# A point of About's drawn caption bar clear of its title and close box, on the screen.
caption_point() {
    local x y w h b
    read -r x y w h <<<"$(e2e_geometry "$1")"
    b=$(((w - 310) / 2))
    echo "$((x + w - 60)) $((y + (h - 231 - b) / 2))"
}
caption_is() { [ "$(e2e_pixel "$capx" "$capy")" = "$1" ]; }
active_is() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$1")\$"; }
handler_pids() { [ -f "$E2E_TMP/handler.pids" ] && cat "$E2E_TMP/handler.pids"; }

for opening in 1 2; do
    click_client "$main" 401 313 321 277 # About
    e2e_wait_window about 50 || e2e_fail "no window titled \"About\" (opening $opening)"
    about=$(e2e_window about)
    e2e_until 20 above "$about" || e2e_fail "the About window is not kept on top"
    read -r mx my mw mh <<<"$(e2e_geometry "$main")"
    read -r ax ay aw ah <<<"$(e2e_geometry "$about")"
    [ "$aw" -ge 310 ] && [ "$ah" -ge 231 ] || e2e_fail "the About window is ${aw}x${ah}"
    dx=$(((2 * ax + aw) - (2 * mx + mw))) dy=$(((2 * ay + ah) - (2 * my + mh)))
    e2e_log "opening $opening: About at $ax,$ay; centre off the main window's by $((dx / 2)),$((dy / 2))"
    # Within half a window-system caption bar: frame or client centres may be compared.
    [ ${dx#-} -le 24 ] && [ ${dy#-} -le 24 ] || e2e_fail "the About window is not centred over the main window"
    stacked_above "$about" "$main" || e2e_fail "the About window is below the main window"
    e2e_shot "about-$opening"
    read -r capx capy <<<"$(caption_point "$about")"
    caption_active=$(e2e_pixel "$capx" "$capy")

    if [ $opening = 1 ]; then
        click_client "$about" 310 231 40 94 # the link
        e2e_until 50 test -s "$E2E_TMP/opened" || e2e_fail "the URL handler was not started"
        for pid in $(handler_pids); do E2E_PIDS+=("$pid"); done
        [ "$(cat "$E2E_TMP/opened")" = "$homepage" ] ||
            e2e_fail "the handler got '$(cat "$E2E_TMP/opened")', expected '$homepage'"
        e2e_log "the handler got $homepage"

        e2e_until 50 xdotool search --onlyvisible --name '^Browser$' || e2e_fail "no browser window"
        browser=$(xdotool search --onlyvisible --name '^Browser$' | head -n1)
        xdotool windowactivate --sync "$browser" 2>/dev/null || true
        e2e_until 30 sh -c "! xprop -id $about _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
            e2e_fail "the About window stays on top of another active program"
        # The program answered that while the handler still ran: it does not wait for it.
        [ -e "$E2E_TMP/handler.done" ] && e2e_fail "the program waited for the URL handler"
        e2e_until 20 stacked_above "$browser" "$about" || e2e_fail "the browser window is below the About window"
        [ "$(e2e_window about)" = "$about" ] || e2e_fail "the About window closed after the link"
        e2e_shot browser-active

        click_client "$about" 310 231 250 100 # back to the program
        e2e_until 30 above "$about" || e2e_fail "the About window is not on top again"
        e2e_until 20 stacked_above "$about" "$browser" || e2e_fail "the About window is not above the browser again"
        e2e_shot program-active-again

        # Back from the other program by a press on About's caption bar: About is the
        # active window and its caption is drawn active again, with no click inside.
        xdotool windowactivate --sync "$browser" 2>/dev/null || true
        e2e_until 30 sh -c "! xprop -id $about _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
            e2e_fail "the About window stays on top of another active program (second time)"
        caption_inactive=$(e2e_pixel "$capx" "$capy")
        [ "$caption_inactive" != "$caption_active" ] ||
            e2e_fail "About's caption looks the same active and inactive ($caption_active)"
        xdotool mousemove "$capx" "$capy" click 1
        e2e_until 30 active_is "$about" || e2e_fail "a press on About's caption did not activate it"
        e2e_until 20 caption_is "$caption_active" ||
            e2e_fail "About's caption stays drawn inactive ($(e2e_pixel "$capx" "$capy"), active $caption_active)"
        e2e_log "a press on About's caption brought it back active"
        click_client "$about" 310 231 152 197 # Close
    else
        # The window manager's close (as the close box does): Alt+F4 in openbox.
        xdotool windowactivate --sync "$about" key alt+F4
    fi
    e2e_until 30 sh -c "! xdotool search --all --onlyvisible --pid $PROGRAM_PID --name '^About\$' | grep -q ." ||
        e2e_fail "the About window did not close (opening $opening)"
    [ "$(e2e_window main)" = "$main" ] || e2e_fail "the main window is gone"
done
kill -0 "$PROGRAM_PID" || e2e_fail "the program ended"
[ "$(wc -l <"$E2E_TMP/opened")" = 1 ] || e2e_fail "the handler ran more than once"
e2e_pass
