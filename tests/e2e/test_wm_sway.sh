#!/usr/bin/env bash
# The window-manager table under sway, a tiling Wayland compositor (nested on a private
# Xvfb screen as e2e_start_sway starts it), the program one of its Wayland clients: About
# centred over the main window, and still above it and usable after a reminder that came
# while it was open; the "Notification" box centred on the screen in three firings, one
# Enter acknowledging it, next to no processor while it waits; and never a dark screen
# without the box whatever sway does to the overlay (its scratchpad, another workspace).
# sway has no minimize, and it always composites. A screenshot of each step is kept.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/lib_wm.sh"
source "$(dirname "$0")/lib_wayland.sh"

e2e_start_sway
read -r br bg bb <<<"$WL_BACKGROUND"
DARK="$((br * 85 / 255)) $((bg * 85 / 255)) $((bb * 85 / 255))"
wl_start
e2e_until 100 e2e_sway_geometry '^Tockly$' || e2e_fail "the main window did not come up"
sleep 0.5
read -r mx my mw mh <<<"$(e2e_sway_geometry '^Tockly$')"
cx=$((mx + 7)) cy=$((my + 28)) # the client area inside the frame the program draws
e2e_log "main window at $mx,$my ${mw}x$mh"

about() { e2e_sway_geometry '^About$'; }
no_about() { ! about >/dev/null; }
centred_on() { # "X Y W H" $1 centred on $2 within $3 pixels
    local x y w h X Y W H
    read -r x y w h <<<"$1"
    read -r X Y W H <<<"$2"
    [ $(((2 * x + w) - (2 * X + W))) -le $((2 * $3)) ] && [ $(((2 * X + W) - (2 * x + w))) -le $((2 * $3)) ] &&
        [ $(((2 * y + h) - (2 * Y + H))) -le $((2 * $3)) ] && [ $(((2 * Y + H) - (2 * y + h))) -le $((2 * $3)) ]
}

# --- About: centred over the main window; Enter presses its focused Close ------------
xdotool mousemove $((cx + 321)) $((cy + 277)) click 1
e2e_until 50 about || e2e_fail "About did not open"
sleep 0.3
wl_shot about && wl_keep about
centred_on "$(about)" "$mx $my $mw $mh" 2 || e2e_fail "About at $(about) is not centred over the main window"
e2e_log "about: at $(about), centred over the main window"
xdotool key Return
e2e_until 50 no_about || e2e_fail "Enter on About's focused Close did not close it"

# --- "Notification" with a short, a 3 000- and a 100 000-character text ----------------
wm_write_texts
# Plans a reminder $2 seconds ahead (3 when left out) with the text of file $1, pasted.
plan_pasted() {
    wl-copy --paste-once <"$1"
    xdotool mousemove $((cx + 25)) $((cy + 125)) click 1 sleep 0.3
    xdotool type --delay 40 "$(date -d "+${2:-3} seconds" +%H:%M:%S)"
    xdotool mousemove $((cx + 30)) $((cy + 175)) click 1 sleep 0.2 key ctrl+a BackSpace ctrl+v
    sleep 0.3
    xdotool mousemove $((cx + 70)) $((cy + 277)) click 1
}
darkened() { e2e_color_near "$(wl_pixel "$1" 20 20)" "$DARK"; }
# Screenshot $1 shows the darkened screen with the box: its place as "X Y W H", the bounds
# of what is light, left out the rectangle "X Y W H" $2 (About) when given.
box_on() {
    wl_shot "$1"
    darkened "$1" || return 1
    /usr/bin/convert "$E2E_TMP/$1.png" -depth 8 rgb:- | python3 -c '
import sys
w, h = 1280, 800
skip = [int(v) for v in sys.argv[1].split()] if sys.argv[1] else [0, 0, 0, 0]
raw = sys.stdin.buffer.read()
xs, ys = [], []
for y in range(0, h):
    row = raw[y * w * 3:(y + 1) * w * 3]
    for x in range(0, w):
        if skip[0] <= x < skip[0] + skip[2] and skip[1] <= y < skip[1] + skip[3]:
            continue
        if max(row[3 * x:3 * x + 3]) > 120 and not (x >= 1240 and y >= 760):
            xs.append(x)
            ys.append(y)
if not xs:
    sys.exit(1)
print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)' "${2:-}"
}
box_up() { box_on "$1" "${2:-}" >/dev/null; }
overlay_gone() { wl_shot gone && ! darkened gone; }
acknowledge() {
    xdotool key Return
    e2e_until 50 overlay_gone || { wl_keep gone "$1-not-acknowledged"; e2e_fail "$1: one Enter did not acknowledge"; }
}
for text in short 3000 100000; do
    plan_pasted "$E2E_TMP/text-$text"
    e2e_until 150 box_up "notification-$text" || e2e_fail "notification $text: no box on the darkened screen"
    sleep 0.5
    box=$(box_on "notification-$text") || e2e_fail "notification $text: the box went"
    wl_keep "notification-$text"
    e2e_log "notification $text: the box at $box"
    centred_on "$box" "0 0 1280 800" 8 || e2e_fail "notification $text: the box at $box is not centred on the screen"
    cpu=$(wm_cpu_percent 3)
    e2e_log "notification $text: ${cpu}% of a core while the box waits"
    awk -v c="$cpu" 'BEGIN { exit !(c < 2) }' || e2e_fail "notification $text: ${cpu}% of a core while the box waits"
    acknowledge "notification-$text"
done
read -r _ _ bw _ <<<"$box"
[ "$bw" -gt 500 ] || e2e_fail "the 100 000 characters did not reach the box (it is $bw wide)"

# --- What sway may do to the overlay: never a dark screen without the box ---------------
# After each action the box is either on the screen, or the screen is light and turning to
# the main window (a click on it) brings the box back.
for action in scratchpad workspace; do
    plan_pasted "$E2E_TMP/text-short"
    e2e_until 150 box_up "$action" || e2e_fail "$action: no box"
    case "$action" in
    scratchpad) swaymsg move scratchpad >/dev/null ;;
    workspace) swaymsg move container to workspace 2 >/dev/null ;;
    esac
    sleep 1
    if box_up "$action-after"; then
        e2e_log "$action: the box stayed on the screen"
    elif darkened "$action-after"; then
        wl_keep "$action-after" "$action-dark"
        e2e_fail "$action: a dark screen without the box"
    else
        xdotool mousemove $((mx + 200)) $((my + 14)) click 1
        e2e_until 50 box_up "$action-back" || { wl_keep "$action-back" "$action-lost"; e2e_fail "$action: the box did not come back with the main window"; }
        e2e_log "$action: the box came back with the main window"
    fi
    acknowledge "$action"
    swaymsg workspace 1 >/dev/null
done

# --- A reminder while About is open: About stays above, usable after it ----------------
plan_pasted "$E2E_TMP/text-short" 5
xdotool mousemove $((cx + 321)) $((cy + 277)) click 1
e2e_until 50 about || e2e_fail "About did not open before the reminder"
read -r ax ay aw ah <<<"$(about)"
e2e_until 150 box_up over-about "$ax $ay $aw $ah" || e2e_fail "no box beside About"
sleep 0.5
box=$(box_on over-about "$ax $ay $aw $ah") || e2e_fail "the box beside About went"
wl_keep over-about
white() { e2e_color_near "$(wl_pixel "$1" $((ax + 300)) $((ay + 90)))" "255 255 255"; }
white over-about || e2e_fail "About darkened by the overlay: $(wl_pixel over-about $((ax + 300)) $((ay + 90)))"
e2e_log "a reminder over About: About white at $ax,$ay, the box at $box"
read -r bx by bw bh <<<"$box"
xdotool mousemove $((bx + bw - 51)) $((by + bh - 23)) click 1
e2e_until 50 overlay_gone || e2e_fail "a click on OK beside About did not acknowledge"
sleep 0.5
wl_shot after-about && wl_keep after-about
white after-about || e2e_fail "the main window came up over About: $(wl_pixel after-about $((ax + 300)) $((ay + 90)))"
xdotool mousemove $((ax + 7 + 152)) $((ay + 28 + 197)) click 1 # its Close
e2e_until 50 no_about || e2e_fail "About did not close after the reminder"
xdotool mousemove $((cx + 321)) $((cy + 277)) click 1
e2e_until 50 about || e2e_fail "the main window took no click after About closed"
xdotool key Return
e2e_until 50 no_about || e2e_fail "About opened again did not close"
e2e_log "a reminder over About: About stayed above and usable, and the main window after it"
e2e_pass
