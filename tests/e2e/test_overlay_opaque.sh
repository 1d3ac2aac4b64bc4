#!/usr/bin/env bash
# Without a compositor the overlay is plain black, and the message still comes up over it.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
e2e_start
main=$(e2e_window main)
# The client area's top-left corner on the screen.
read -r mx my <<<"$(e2e_client_screen_origin "$main" 401 313)"
e2e_plan_reminder "$(date -d "+4 seconds" +%H:%M:%S)" ""
e2e_until 100 xdotool search --onlyvisible --name '^Notification$' || e2e_fail "no Notification box"
e2e_overlay >/dev/null || e2e_fail "no overlay covering the screen"
sleep 0.3
e2e_shot notification
read -r r g b <<<"$(e2e_pixel $((mx + 6)) $((my + 84)))"
[ "$r$g$b" = 000 ] || e2e_fail "pixel $r,$g,$b under the overlay, expected black"
box=$(xdotool search --onlyvisible --name '^Notification$' | head -n1)
xdotool windowactivate --sync "$box" key Return
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_pass
