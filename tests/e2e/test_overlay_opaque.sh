#!/usr/bin/env bash
# Without a compositor the screen is dimmed as a compositor would dim it, from a picture of
# the screen taken as the overlay comes up: the desktop's background and the main window
# alike at 85/255, in an opaque window (one with pixels of their own transparency would
# gain nothing here). The message comes up in the middle, and one Enter acknowledges it.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
# A desktop background that is not black, to see it dimmed.
e2e_root_colour 192 128 64
e2e_start
main=$(e2e_window main)
# The client area's top-left corner on the screen.
read -r mx my <<<"$(e2e_client_screen_origin "$main" 401 313)"
window_point="$((mx + 6)) $((my + 84))"
desktop_point="40 40"
window_before=$(e2e_pixel $window_point)
desktop_before=$(e2e_pixel $desktop_point)
e2e_plan_reminder "$(date -d "+4 seconds" +%H:%M:%S)" ""
e2e_until 100 e2e_notification || e2e_fail "no Notification box"
sleep 0.3
e2e_shot notification
dimmed() { # "R G B" before, after
    local b=($1) a=($2) i
    for i in 0 1 2; do
        e2e_color_near "${a[i]} 0 0" "$((b[i] * 85 / 255)) 0 0" 6 || return 1
    done
}
for point in window desktop; do
    var=${point}_point before=${point}_before
    after=$(e2e_pixel ${!var})
    e2e_log "$point: ${!before} -> $after under the overlay"
    dimmed "${!before}" "$after" || e2e_fail "the $point at ${!before} became $after, not x85/255"
done
depth=$(xwininfo -id "$(e2e_overlay)" | awk '/Depth:/ { print $2 }')
[ "$depth" = 24 ] || e2e_fail "the overlay's window has depth $depth, not the opaque 24"
# No window activated by the test: the overlay has the focus by itself.
xdotool key Return
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_pass
