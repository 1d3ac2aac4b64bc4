#!/usr/bin/env bash
# The program on a Wayland desktop (weston) with no tray: the main window in its drawn
# frame, the clock in its caption, a drag by the caption, the About window, a
# reminder that darkens the screen to a third and whose acknowledgement brings the main
# window back, and Minimize with no tray, from which the acknowledgement brings it back;
# message boxes in a frame of their own with nothing to minimize or maximize them.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/lib_wayland.sh"

# The main window: the 401 x 313 client area in the program's frame (7 px borders, a
# 28 px caption bar).
MAIN_W=415 MAIN_H=348

wl_desktop
wl_start
e2e_until 200 wl_windows_sized start $MAIN_W $MAIN_H || e2e_fail "the main window did not come up"
wl_keep start
main_at() {
    read -r mx my _ _ <<<"$(wl_windows "$1")"
    cx=$((mx + 7)) cy=$((my + 28))
}
main_at start
e2e_log "main window at $mx,$my"

# The clock: the caption changes while nothing else happens.
caption() { /usr/bin/convert "$E2E_TMP/$1.png" -crop "200x20+$((mx + 5))+$((my + 4))" rgb:- | md5sum; }
caption_changed() { wl_shot tick && [ "$(caption tick)" != "$(caption start)" ]; }
e2e_until 40 caption_changed || e2e_fail "the caption does not change"

# A drag by the caption bar moves the window by as much as the pointer.
xdotool mousemove $((mx + 150)) $((my + 14)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((mx + 150 - 50 * step)) $((my + 14 - 40 * step)); sleep 0.05; done
xdotool mouseup 1
moved_to() {
    local x y
    wl_shot dragged && read -r x y _ _ <<<"$(wl_windows dragged)" && [ "${x:-0}" = "$1" ] && [ "${y:-0}" = "$2" ]
}
e2e_until 50 moved_to $((mx - 300)) $((my - 240)) ||
    e2e_fail "the drag left the window at $(wl_windows dragged), expected $((mx - 300)) $((my - 240))"
main_at dragged
e2e_log "dragged to $mx,$my"

# About. Where it comes up is the compositor's choice on Wayland: weston puts every new
# window at a random place, owner or not, so its place is only logged here
# (test_wayland_kwin.sh checks it under a compositor that places it by its owner).
xdotool mousemove $((cx + 321)) $((cy + 277)) click 1
about_shown() { wl_shot about && [ -n "$(wl_about_client about)" ]; }
e2e_until 50 about_shown ||
    e2e_fail "no About window"
wl_keep about
read -r ax ay aw ah <<<"$(wl_about_client about)"
e2e_log "About's client area at $ax,$ay (${aw}x${ah}); the main window's at $cx,$cy"
[ "$aw" = 310 ] && [ "$ah" = 231 ] || e2e_fail "About's client area is ${aw}x${ah}"
dx=$(((2 * ax + aw) - (2 * cx + 401))) dy=$(((2 * ay + ah) - (2 * cy + 313)))
e2e_log "About's centre off the main window's by $((dx / 2)),$((dy / 2))"

xdotool mousemove $((ax + 152)) $((ay + 197)) click 1 # Close
e2e_until 50 wl_windows_sized about-closed $MAIN_W $MAIN_H || e2e_fail "About did not close"

# Darkening: each of these points shows the background, darkened to a third by the overlay.
read -r br bg bb <<<"$WL_BACKGROUND"
dark="$((br * 85 / 255)) $((bg * 85 / 255)) $((bb * 85 / 255))"
dark_points() {
    local name=$1 n=0 p
    for p in "20 20" "1250 20" "20 760" "640 20"; do
        e2e_color_near "$(wl_pixel "$name" $p)" "$dark" && n=$((n + 1))
    done
    [ $n -ge 3 ] # the message box can cover one
}
overlay_up() { wl_shot "$1" && dark_points "$1"; }
overlay_gone() { wl_shot "$1" && wl_is_background 20 20 && wl_is_background 1250 20; }

# Plans a reminder $1 seconds ahead through the main window.
plan() {
    xdotool mousemove $((cx + 25)) $((cy + 125)) click 1 sleep 0.3
    xdotool type --delay 40 "$(date -d "+$1 seconds" +%H:%M:%S)"
    xdotool mousemove $((cx + 30)) $((cy + 175)) click 1 sleep 0.2 key ctrl+a type --delay 10 "$2"
    xdotool mousemove $((cx + 70)) $((cy + 277)) click 1
}
# The message box over the overlay on screenshot $1: its place, and the middle of its
# close button as "X Y". Its title bar shows its title in the middle and one button, the
# close button, at its right end: nothing to minimize or maximize it with.
box_at() {
    local marks
    read -r bx by bw bh marks <<<"$(wl_box "$1")"
    [ -n "${bh:-}" ] || e2e_fail "no message box on the screen ($1)"
    e2e_log "the box at $bx,$by (${bw}x${bh}); marks in its title bar at columns $marks"
    read -ra marks <<<"$marks"
    [ ${#marks[@]} = 2 ] || e2e_fail "the title bar of the box holds ${#marks[@]} things, expected the title and the close button ($1)"
    local title=${marks[0]} close=${marks[1]} off
    off=$(((${title%-*} + ${title#*-}) - (2 * bx + bw - 1)))
    [ ${off#-} -le 6 ] || e2e_fail "the title of the box is not in the middle of its bar ($1)"
    [ $((bx + bw - ${close#*-})) -le 30 ] || e2e_fail "no close button at the right end of the title bar ($1)"
    close_at="$(((${close%-*} + ${close#*-}) / 2)) $((by + 10))"
}
# Acknowledges the message with Enter, or with its close button if $2 is "close".
acknowledge() {
    if [ "${2:-}" = close ]; then
        box_at "$1-box"
        xdotool mousemove $close_at click 1
    else
        xdotool key Return
    fi
    e2e_until 100 overlay_gone "$1" || e2e_fail "the overlay stayed up after the acknowledgement ($1)"
    e2e_until 100 wl_windows_sized "$1" $MAIN_W $MAIN_H || e2e_fail "the main window did not come back ($1)"
    wl_keep "$1"
}

# 1. With the main window shown: two of its plain points, darkened too.
wl_shot before
p1=$(wl_pixel before $((cx + 6)) $((cy + 84))) p2=$(wl_pixel before $((cx + 390)) $((cy + 240)))
plan 5 "Water the plants"
e2e_until 150 overlay_up fired || e2e_fail "no overlay darkening the screen"
sleep 0.5
wl_shot fired
dark_points fired || e2e_fail "the screen is not darkened to a third: $(wl_pixel fired 20 20), expected $dark"
wl_keep fired notification
box_at fired
third() { read -r r g b <<<"$1"; echo "$((r * 85 / 255)) $((g * 85 / 255)) $((b * 85 / 255))"; }
q1=$(wl_pixel fired $((cx + 6)) $((cy + 84))) q2=$(wl_pixel fired $((cx + 390)) $((cy + 240)))
e2e_log "under the overlay: background $(wl_pixel fired 20 20) (expected $dark), window $p1 -> $q1, $p2 -> $q2"
e2e_color_near "$q1" "$(third "$p1")" || e2e_color_near "$q2" "$(third "$p2")" ||
    e2e_fail "the main window is not darkened to a third under the overlay"
acknowledge acknowledged

# 2. Minimize with no tray: the window goes (a reminder is planned, so nothing is asked)
# and the acknowledgement brings it back.
main_at acknowledged
plan 7 "Call Anna"
xdotool mousemove $((cx + 197)) $((cy + 277)) click 1
e2e_until 50 wl_nothing_shown minimized || e2e_fail "Minimize left a window on the screen"
e2e_until 150 overlay_up fired-minimized || e2e_fail "no overlay for the reminder planned before Minimize"
sleep 0.5
wl_shot back-box
acknowledge back close

grep -q systemTrayWindowChanged "$E2E_TMP/program.log" && e2e_fail "Qt warned: $(grep systemTrayWindowChanged "$E2E_TMP/program.log")"
e2e_pass
