#!/usr/bin/env bash
# A sound server that hangs (stopped with SIGSTOP, its socket still there): a reminder
# falling due still brings its message at the planned second, and "Play sound" leaves the
# program answering; both are silent. Once the server runs again, chimes come back.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop sound
e2e_start
MAIN=$(e2e_window main)
alive() { kill -0 "$PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended ($1)"; }
box_up() { e2e_notification; }
no_box() { ! box_up; }
# The program takes a click and acts on it: "Enable sound notification" toggled saves the
# settings file anew (a new file each time).
SETTINGS="$XDG_CONFIG_HOME/tockly/registry.reg"
saved_as() { [ "$(stat -c %i "$SETTINGS" 2>/dev/null)" != "$1" ]; }
answering() {
    local before
    before=$(stat -c %i "$SETTINGS" 2>/dev/null || echo none)
    e2e_client_click "$MAIN" 401 313 25 206
    e2e_until 30 saved_as "$before"
}
resume_server() { kill -CONT "$E2E_PULSE_PID" 2>/dev/null || true; }

# --- A reminder falls due while the server hangs ------------------------------------------
planned=$(date -d "+6 seconds" +%H:%M:%S)
planned_epoch=$(date -d "$planned" +%s)
e2e_plan_reminder "$planned" "Hung server"
kill -STOP "$E2E_PULSE_PID"
trap 'resume_server; e2e_cleanup' EXIT
e2e_until 150 box_up || e2e_fail "no Notification box while the sound server hangs"
delay=$(echo "$(date +%s.%N) - $planned_epoch" | bc)
e2e_log "message up ${delay}s after the start of the planned second"
e2e_shot notification
awk -v d="$delay" 'BEGIN { exit !(d >= 0 && d < 2) }' || e2e_fail "the message came ${delay}s after the planned second"
alive "reminder with a hung server"
xdotool windowactivate --sync "$(box_up)" key Return
e2e_until 30 no_box || e2e_fail "the message stayed up"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"

# --- "Play sound" while the server hangs ----------------------------------------------------
for round in 1 2; do
    e2e_client_click "$MAIN" 401 313 190 206
    answering || e2e_fail "the program stopped answering after Play sound ($round)"
done
# Both toggles saved: the chime is on again, as the last part expects.
alive "Play sound with a hung server"
windows=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name . | wc -l)
[ "$windows" = 1 ] || e2e_fail "$windows windows after Play sound with a hung server (a message?)"
e2e_shot play-sound

# --- The server runs again: the chime is heard --------------------------------------------
resume_server
e2e_until 50 pactl info || e2e_fail "the sound server did not come back"
chime_heard() {
    parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" 2>/dev/null &
    local recorder=$!
    E2E_PIDS+=($recorder)
    e2e_until 50 sh -c 'pactl list source-outputs short | grep -q .' || e2e_fail "the recorder did not start"
    sleep 0.5
    e2e_client_click "$MAIN" 401 313 190 206
    sleep 2.5
    kill -INT "$recorder" 2>/dev/null || true
    sleep 0.3
    cp "$E2E_TMP/rec.wav" "$ARTIFACTS/resumed.wav"
    local loud
    loud=$(e2e_loud_seconds "$E2E_TMP/rec.wav")
    e2e_log "$loud s of sound recorded"
    awk -v s="$loud" 'BEGIN { exit !(s > 0.5) }'
}
# A second try only covers a recorder that missed the start on a busy machine.
chime_heard || chime_heard || chime_heard || e2e_fail "no chime once the sound server runs again"
alive "the server's return"
e2e_pass
