#!/usr/bin/env bash
# A Wayland desktop whose compositor places a dialog by the window it belongs to (KWin),
# with a panel that hosts tray icons over D-Bus, as KDE Plasma's Wayland session has: the
# About window comes up centred over the main window wherever that was dragged, the first
# time and again after the main window has moved; Minimize hides the window into the
# tray, and the item's Activate (a left click) brings it back.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/lib_wayland.sh"
source "$(dirname "$0")/lib_sni.sh"

# The main window: the 401 x 313 client area in the program's frame (7 px borders, a
# 28 px caption bar).
MAIN_W=415 MAIN_H=348

wl_desktop kwin
eval "$(dbus-launch --sh-syntax)" # the program's session bus, after KWin's start
E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
start_watcher
wl_start
e2e_until 200 wl_windows_sized start $MAIN_W $MAIN_H || e2e_fail "the main window did not come up"
read -r mx my _ _ <<<"$(wl_windows start)"
e2e_log "main window at $mx,$my"

# Drags the main window by its caption bar by $1,$2 and waits until it is there.
drag() {
    local x=$((mx + 150)) y=$((my + 14)) step
    # The compositor moves the window from where the pointer is once the program has
    # asked it to: the pointer waits for that.
    xdotool mousemove $x $y mousedown 1 sleep 0.3
    for step in 1 2 3 4 5 6; do xdotool mousemove $((x + $1 * step / 6)) $((y + $2 * step / 6)); sleep 0.05; done
    xdotool mouseup 1
    moved_to() {
        local x y
        wl_shot dragged && read -r x y _ _ <<<"$(wl_windows dragged)" && [ "${x:-0}" = "$1" ] && [ "${y:-0}" = "$2" ]
    }
    e2e_until 30 moved_to $((mx + $1)) $((my + $2)) ||
        e2e_fail "the drag left the window at $(wl_windows dragged), expected $((mx + $1)) $((my + $2))"
    mx=$((mx + $1)) my=$((my + $2))
}

# Opens About and checks that its frame's centre is the main window's; both frames have
# the same borders, so their client areas share a centre too.
about_over_main() {
    local cx=$((mx + 7)) cy=$((my + 28)) ax ay aw ah dx dy
    xdotool mousemove $((cx + 321)) $((cy + 277)) click 1
    about_shown() { wl_shot "$1" && [ -n "$(wl_about_client "$1")" ]; }
    e2e_until 50 about_shown "$1" || e2e_fail "no About window ($1)"
    wl_keep "$1"
    read -r ax ay aw ah <<<"$(wl_about_client "$1")"
    [ "$aw" = 310 ] && [ "$ah" = 231 ] || e2e_fail "About's client area is ${aw}x${ah} ($1)"
    dx=$(((2 * ax + aw) - (2 * cx + 401))) dy=$(((2 * ay + ah) - (2 * cy + 313)))
    e2e_log "$1: About's client area at $ax,$ay, the main window's at $cx,$cy; centres $((dx / 2)),$((dy / 2)) apart"
    [ ${dx#-} -le 4 ] && [ ${dy#-} -le 4 ] || e2e_fail "About is not centred over the main window ($1)"
    xdotool mousemove $((ax + 152)) $((ay + 197)) click 1 # Close
    e2e_until 50 wl_windows_sized "$1-closed" $MAIN_W $MAIN_H || e2e_fail "About did not close ($1)"
}

# Away from the centre of the screen, where a dialog centred on the screen would also be.
drag -300 -180
about_over_main about
drag 600 360
about_over_main about-again

# Minimize, answered No (nothing planned): the window goes into the tray and comes back
# with the item's Activate, which keeps the icon.
cx=$((mx + 7)) cy=$((my + 28))
middle() { /usr/bin/convert "$E2E_TMP/$1.png" -crop "200x60+$((cx + 100))+$((cy + 126))" rgb:- | md5sum; }
wl_shot before-question
xdotool mousemove $((cx + 197)) $((cy + 277)) click 1
# KWin puts the question over the middle of the main window.
question_shown() { wl_shot question && [ "$(middle question)" != "$(middle before-question)" ]; }
e2e_until 50 question_shown || e2e_fail "Minimize asked nothing"
xdotool key n
e2e_until 50 wl_nothing_shown in-tray || e2e_fail "Minimize left a window on the screen"
e2e_until 50 item || e2e_fail "no tray item after Minimize"
"${SNI[@]}" activate "$(item)"
e2e_until 50 wl_windows_sized back $MAIN_W $MAIN_H || e2e_fail "Activate did not bring the main window back"
item >/dev/null || e2e_fail "Activate took the tray item away" # as a left click on X11
e2e_log "Minimize hid the window into the tray item; Activate brought it back"

e2e_pass
