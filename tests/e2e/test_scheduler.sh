#!/usr/bin/env bash
# A reminder planned through the keyboard and mouse (a new hour typed into the picker)
# fires at its second and not before: the status line shows the plan, the "Notification"
# box comes up within about a second of the planned time, Enter confirms it, and the
# scheduler is back at Start.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
e2e_start
main=$(e2e_window main)
# The client area's top-left corner on the screen.
read -r mx my <<<"$(e2e_client_screen_origin "$main" 401 313)"

# A part of the window as a picture, in the window's own coordinates.
region() { /usr/bin/import -window root -crop "$3x$4+$((mx + $1))+$((my + $2))" +repage "$ARTIFACTS/$5.png" 2>/dev/null; }
# How many pixels two such pictures differ in.
differ() { /usr/bin/compare -metric AE "$ARTIFACTS/$1.png" "$ARTIFACTS/$2.png" null: 2>&1 | cut -d' ' -f1; }
# Dark (text) pixels in a picture.
ink() { /usr/bin/convert "$ARTIFACTS/$1.png" -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:; }

# The status line right of "empty": blank before a reminder is planned.
region 100 68 290 16 status_idle
region 17 258 112 38 button_start
[ "$(ink status_idle)" = 0 ] || e2e_fail "the status line is not blank right of \"empty\""

planned=$(date -d "+10 seconds" +%H:%M:%S)
planned_epoch=$(date -d "$planned" +%s)
e2e_log "planning a reminder for $planned"
# The hour is first stepped on with the arrow key, so the reminder only comes if the
# typed hour replaces it.
e2e_focus "$main"
e2e_client_click "$main" 401 313 25 125
xdotool key Up
e2e_plan_reminder "$planned" "Take the kettle off"
e2e_shot planned
region 100 68 290 16 status_planned
[ "$(ink status_planned)" -gt 20 ] || e2e_fail "the status line does not show the planned time"
[ "$(date +%s)" -lt "$planned_epoch" ] || e2e_fail "planning took until the planned second"

# Watch for the box from now on: it must not come before the planned second.
e2e_until 150 e2e_notification || e2e_fail "no Notification box"
fired_at=$(date +%s.%N)
delay=$(echo "$fired_at - $planned_epoch" | bc)
e2e_log "Notification box up ${delay}s after the start of the planned second"
# The box needs a moment to map and the poll runs every 0.1 s on a shared machine.
awk -v d="$delay" 'BEGIN { exit !(d >= 0 && d < 2.0) }' || e2e_fail "fired ${delay}s from the planned second"
e2e_shot notification

box=$(e2e_notification)
xdotool windowactivate --sync "$box" key Return
e2e_until 30 e2e_no_notification || e2e_fail "the box stayed up"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_wait_window main 30 || e2e_fail "the main window did not come back"
sleep 0.3
e2e_shot acknowledged

# The status line now reads "reminder is executed", and the button "Start" again.
xdotool mousemove 0 0 # the button is drawn hot while the pointer rests on it
sleep 0.2
region 100 68 290 16 status_done
region 17 258 112 38 button_done
[ "$(differ status_done status_planned)" -gt 0 ] || e2e_fail "the status line still shows the plan"
[ "$(ink status_done)" -gt 0 ] || e2e_fail "the status line is blank after the notification"
e2e_log "button differs from its first look in $(differ button_done button_start) pixels"
[ "$(differ button_done button_start)" -lt 200 ] || e2e_fail "the button does not read Start again"

# Fired once: no second box.
sleep 1.5
e2e_notification >/dev/null 2>&1 && e2e_fail "the reminder fired again"
e2e_pass
