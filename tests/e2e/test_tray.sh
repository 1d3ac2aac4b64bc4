#!/usr/bin/env bash
# Tray mode on a real desktop with an XEmbed tray host: Minimize puts the window into
# the tray, the icon's left click and its menu bring it back, a reminder due in the tray
# brings it back after the confirmation, the icon survives a restart of the tray host
# and leaves with the program ("Close", SIGTERM). Without a tray host Minimize leaves
# the window minimized on the task bar, and the icon shows once a host comes up.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop tray

# Form1's own window (the overlay bears the same title), set after each start.
MAIN=""
start_program() {
    e2e_start
    MAIN=$(e2e_window main)
}
main_visible() { xwininfo -id "$MAIN" 2>/dev/null | grep -q IsViewable; }
main_hidden() { ! main_visible; }

# Clicks the main window at a point of its client area (the frame around it may be
# drawn by the program or by the window manager).
click_client() {
    local x y w h ox oy
    read -r x y w h <<<"$(e2e_geometry "$MAIN")"
    ox=$(((w - 401) / 2))
    oy=$((h - 313 - ox))
    xdotool mousemove --window "$MAIN" $((ox + $1)) $((oy + $2)) click "${3:-1}"
}
press_minimize() { click_client 197 277; }

# Minimize with no reminder planned: the question comes; answer No.
minimize_answer_no() {
    press_minimize
    e2e_until 50 xdotool search --onlyvisible --name '^Reminder is not started$' ||
        e2e_fail "no question on Minimize"
    local box
    box=$(xdotool search --onlyvisible --name '^Reminder is not started$' | head -n1)
    xdotool windowactivate --sync "$box" key n
}

# Clicks the icon with a button; prints nothing.
click_icon() {
    local icon
    icon=$(e2e_tray_icon) || e2e_fail "no icon to click"
    xdotool mousemove --window "$icon" 11 11 click "$1"
}

# Right-clicks the icon and picks an item of the menu that opens: 1 "Show", 2 "Close".
icon_menu() {
    click_icon 3
    e2e_until 30 e2e_popup_menu || e2e_fail "no menu on a right click"
    local menu x y w h px py
    menu=$(e2e_popup_menu)
    read -r x y w h <<<"$(e2e_geometry "$menu")"
    eval "$(xdotool getmouselocation --shell)"
    px=$X py=$Y
    e2e_log "menu ${w}x${h} at $x,$y, pointer at $px,$py"
    # At the pointer (moved only as far as the screen's edge asks).
    [ "$px" -ge $((x - 2)) ] && [ "$px" -le $((x + w + 2)) ] && [ "$py" -ge $((y - 2)) ] &&
        [ "$py" -le $((y + h + 2)) ] || e2e_fail "the menu is not at the pointer"
    e2e_shot "menu$1"
    xdotool mousemove --window "$menu" $((w / 2)) $((h * (2 * $1 - 1) / 4)) sleep 0.2 click 1
}


# --- With a tray host -------------------------------------------------------------
start_program
e2e_no_tray_icon || e2e_fail "an icon before Minimize"

minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize left the window up"
e2e_until 50 e2e_tray_icon || e2e_fail "no icon in the tray after Minimize"
e2e_shot in_tray

click_icon 1
e2e_until 50 main_visible || e2e_fail "a left click did not bring the window back"
sleep 0.3
e2e_tray_icon >/dev/null || e2e_fail "the left click took the icon away"

icon_menu 1 # "Show" while the window is visible
e2e_until 50 e2e_no_tray_icon || e2e_fail "Show left the icon"
main_visible || e2e_fail "Show hid the window"

# The menu works with no window of the program up.
minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize left the window up"
e2e_until 50 e2e_tray_icon || e2e_fail "no icon after the second Minimize"
old_icon=$(e2e_tray_icon)

# The tray host goes away and comes back: so does the icon.
kill "$E2E_TRAY_PID"
e2e_until 50 e2e_no_tray_icon || e2e_fail "the icon outlived its tray host"
e2e_start_tray
e2e_until 50 e2e_tray_icon || e2e_fail "the icon did not come back to the new tray host"
e2e_log "icon $old_icon, after the host's restart $(e2e_tray_icon)"

icon_menu 1
e2e_until 50 main_visible || e2e_fail "Show from the menu did not bring the window back"
e2e_until 50 e2e_no_tray_icon || e2e_fail "Show left the icon"

# A reminder due in the tray: after the confirmation the window is back, the icon gone.
planned=$(date -d "+4 seconds" +%H:%M:%S)
e2e_focus "$MAIN"
click_client 25 125
xdotool type --delay 40 "$planned"
click_client 70 277 # Start
sleep 0.3
press_minimize # planned: no question
e2e_until 50 main_hidden || e2e_fail "Minimize with a reminder planned left the window up"
e2e_until 50 e2e_tray_icon || e2e_fail "no icon with a reminder planned"
e2e_until 120 e2e_notification || e2e_fail "no Notification box"
e2e_shot notification_in_tray
e2e_tray_icon >/dev/null || e2e_fail "the icon left while the message is open"
main_hidden || e2e_fail "the window came back before the confirmation"
box=$(e2e_notification)
xdotool windowactivate --sync "$box" key Return
e2e_until 50 main_visible || e2e_fail "the window did not come back after the confirmation"
e2e_until 50 e2e_no_tray_icon || e2e_fail "the icon stayed after the confirmation"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_shot acknowledged

# "Close" from the tray menu ends the program at once with code 0, and takes the icon.
minimize_answer_no
e2e_until 50 e2e_tray_icon || e2e_fail "no icon before Close"
icon_menu 2
e2e_expect_exit 0
e2e_until 30 e2e_no_tray_icon || e2e_fail "the icon outlived the program"

# SIGTERM takes the same way out.
start_program
minimize_answer_no
e2e_until 50 e2e_tray_icon || e2e_fail "no icon before SIGTERM"
kill -TERM "$PROGRAM_PID"
e2e_expect_exit 0
e2e_until 30 e2e_no_tray_icon || e2e_fail "the icon outlived the program after SIGTERM"

# --- Without a tray host ----------------------------------------------------------
kill "$E2E_TRAY_PID"
e2e_until 50 sh -c '! xdotool search --class trayer' || e2e_fail "trayer did not end"
start_program
minimize_answer_no
e2e_until 50 sh -c "xprop -id $MAIN WM_STATE | grep -q Iconic" || e2e_fail "Minimize did not minimize the window"
xprop -id "$MAIN" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && e2e_fail "the minimized window is off the task bar"
e2e_shot minimized
e2e_start_tray
e2e_until 50 e2e_tray_icon || e2e_fail "the icon did not show when a tray host came up"
click_icon 1
e2e_until 50 sh -c "xprop -id $MAIN WM_STATE | grep -q Normal" || e2e_fail "a left click did not restore the window"
main_visible || e2e_fail "the restored window is not visible"
e2e_tray_icon >/dev/null || e2e_fail "the left click took the icon away"
e2e_shot restored
e2e_pass
