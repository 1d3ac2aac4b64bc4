#!/usr/bin/env bash
# A user's whole road on a full desktop (tray host, compositor, sound server, session
# bus): the first start, the preferences kept over a restart, a reminder planned through
# the picker and the text box, Minimize with and without its question, the tray icon's
# hint and menu, the reminder falling due in the tray with overlay, chime and message,
# the acknowledgement, About and its link, and Close from the tray menu.
source "$(dirname "$0")/lib.sh" "$1"

e2e_record_opened_urls

e2e_desktop tray compositor sound dbus

HIVE="$XDG_CONFIG_HOME/tockly/registry.reg"
hive_text() { iconv -f UTF-16LE -t UTF-8 "$HIVE" | tr -d '\r\357\273\277'; }
saved() { hive_text | grep -qxF "$1"; }
SOUND=(24 206)
CHECK=(24 229)
main_visible() { xwininfo -id "$MAIN" 2>/dev/null | grep -q IsViewable; }
main_hidden() { ! main_visible; }
no_box() { ! xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$"; }
# The tooltip the icon shows under the pointer: a small, flat window of the program.
hint_window() {
    local w ww wh icon
    icon=$(e2e_tray_icon)
    for w in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --class '^tockly$' 2>/dev/null); do
        [ "$w" = "$icon" ] && continue
        read -r _ _ ww wh <<<"$(e2e_geometry "$w")"
        if [ "$wh" -lt 40 ] && [ "$ww" -gt 30 ]; then
            echo "$ww"
            return 0
        fi
    done
    return 1
}
no_hint() { ! hint_window; }
no_menu() { ! e2e_popup_menu; }
# Width of the hint shown while the pointer rests on the icon.
hint_width() {
    local icon
    icon=$(e2e_tray_icon) || e2e_fail "no icon for the hint"
    xdotool mousemove --window "$icon" 5 5 sleep 0.1 mousemove --window "$icon" 11 11
    e2e_until 50 hint_window || e2e_fail "no hint over the icon"
    e2e_shot "$1"
    hint_window
    xdotool mousemove 640 300
    e2e_until 50 no_hint || true
}

# --- First start with no settings; the preferences, then a restart -----------------
[ ! -e "$HIVE" ] || e2e_fail "settings before the first start"
e2e_start
MAIN=$(e2e_window main)
e2e_shot 01-first-start
[ ! -e "$HIVE" ] || e2e_fail "the first start wrote settings"
e2e_client_click "$MAIN" 401 313 "${SOUND[@]}"
e2e_until 50 saved '"play_sound"="n"' || e2e_fail "unchecking the sound box was not saved"
e2e_client_click "$MAIN" 401 313 "${CHECK[@]}"
e2e_until 50 saved '"check_run_notifications_when_minimize_program"="n"' || e2e_fail "unchecking the check box was not saved"
e2e_client_click "$MAIN" 401 313 "${CHECK[@]}"
e2e_until 50 saved '"check_run_notifications_when_minimize_program"="y"' || e2e_fail "checking the check box again was not saved"
e2e_shot 02-preferences
xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4
e2e_expect_exit 0

before=$(md5sum <"$HIVE")
e2e_start
MAIN=$(e2e_window main)
sleep 0.3
[ "$(md5sum <"$HIVE")" = "$before" ] || e2e_fail "the restart rewrote the settings"
# Read back as left: one click turns the sound box back on.
e2e_client_click "$MAIN" 401 313 "${SOUND[@]}"
e2e_until 50 saved '"play_sound"="y"' || e2e_fail "the sound box was not kept unchecked over the restart"
saved '"check_run_notifications_when_minimize_program"="y"' || e2e_fail "the check box lost its state"
e2e_shot 03-restarted

# --- Minimize with the question, back through the tray icon -------------------------
e2e_no_tray_icon || e2e_fail "an icon before Minimize"
e2e_minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize left the window up"
e2e_until 50 e2e_tray_icon || e2e_fail "no icon in the tray"
e2e_shot 04-in-tray
idle_hint=$(hint_width 05-hint-idle)
xdotool mousemove --window "$(e2e_tray_icon)" 11 11 click 1
e2e_until 50 main_visible || e2e_fail "the icon's click did not bring the window back"
E2E_MENU_SHOT=06-menu e2e_tray_menu 1 # Show
e2e_until 50 e2e_no_tray_icon || e2e_fail "Show left the icon"

# --- A reminder planned, Minimize without the question ------------------------------
planned=$(date -d "+14 seconds" +%H:%M:%S)
e2e_log "planning a reminder for $planned"
e2e_plan_reminder "$planned" "Take the kettle off"
e2e_shot 07-planned
parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" &
E2E_PIDS+=($!)
recorder=$!
e2e_client_click "$MAIN" 401 313 197 277 # Minimize
e2e_until 50 main_hidden || e2e_fail "Minimize with a reminder planned left the window up"
no_box 'Reminder is not started' || e2e_fail "a question although a reminder is planned"
e2e_until 50 e2e_tray_icon || e2e_fail "no icon with a reminder planned"
planned_hint=$(hint_width 08-hint-planned)
e2e_log "hint widths: idle $idle_hint, planned $planned_hint"
[ "$planned_hint" -gt $((idle_hint + 60)) ] || e2e_fail "the hint does not show the planned time"
xdotool mousemove --window "$(e2e_tray_icon)" 11 11 click 3
e2e_until 30 e2e_popup_menu || e2e_fail "no menu on a right click"
e2e_shot 09-menu-planned
# Escape would also answer the message if the reminder came while the menu was up.
e2e_no_notification || e2e_fail "the steps before the reminder took longer than its 14 s"
xdotool key Escape
e2e_until 30 no_menu || true

# --- The reminder falls due in the tray ----------------------------------------------
e2e_log "waiting for the reminder"
e2e_until 200 e2e_notification ||
    e2e_fail "no Notification box (planned for $planned, now $(date +%T))"
e2e_log "the reminder is up"
e2e_until 20 e2e_overlay || e2e_fail "no overlay under the message"
sleep 1.2 # the chime's length
e2e_shot 10-notification
main_hidden || e2e_fail "the window came back before the acknowledgement"
e2e_tray_icon >/dev/null || e2e_fail "the icon left while the message is open"
kill -INT "$recorder" 2>/dev/null || true
sleep 0.3
cp "$E2E_TMP/rec.wav" "$ARTIFACTS/chime.wav"
loud=$(e2e_loud_seconds "$E2E_TMP/rec.wav")
e2e_log "$loud s of the chime recorded"
awk -v s="$loud" 'BEGIN { exit !(s > 0.3) }' || e2e_fail "no chime on the sound server"
box=$(e2e_notification)
xdotool windowactivate --sync "$box" key Return
e2e_until 50 main_visible || e2e_fail "the window did not come back after the acknowledgement"
e2e_until 50 e2e_no_tray_icon || e2e_fail "the icon stayed after the acknowledgement"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
sleep 0.3
e2e_shot 11-acknowledged

# --- About and its link ---------------------------------------------------------------
e2e_client_click "$MAIN" 401 313 321 277
e2e_wait_window about 50 || e2e_fail "no About window"
about=$(e2e_window about)
e2e_shot 12-about
e2e_client_click "$about" 310 231 40 94 # the link
e2e_until 50 test -s "$E2E_TMP/opened" || e2e_fail "the link reached no URL handler"
[ "$(cat "$E2E_TMP/opened")" = "$homepage" ] || e2e_fail "the handler got '$(cat "$E2E_TMP/opened")'"
e2e_client_click "$about" 310 231 152 197 # Close
e2e_until 30 sh -c '! xdotool search --all --onlyvisible --pid '"$PROGRAM_PID"' --name "^About\$" | grep -q .' ||
    e2e_fail "About did not close"

# --- Close from the tray menu -----------------------------------------------------------
e2e_minimize_answer_no
e2e_until 50 e2e_tray_icon || e2e_fail "no icon before Close"
E2E_MENU_SHOT=13-menu-close e2e_tray_menu 2
e2e_expect_exit 0
e2e_until 30 e2e_no_tray_icon || e2e_fail "the icon outlived the program"
e2e_shot 14-closed
e2e_pass
