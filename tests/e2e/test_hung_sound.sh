#!/usr/bin/env bash
# A sound server that hangs (stopped with SIGSTOP, its socket still there): a reminder
# falling due still brings its message at the planned second, and "Play sound" leaves the
# program answering; both are silent, and each chime asked for meanwhile is given up on
# within 1.5 s (its helper ended). Once the server runs again, nothing asked for during
# the hang is heard late, and the next chime plays whole.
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
play_sound() { e2e_client_click "$MAIN" 401 313 190 206; }

# Every chime helper of the program (its only child processes here), when it was first seen
# running and when it was gone (ended: one not yet reaped counts as gone, whatever the
# program is busy with).
HELPERS="$E2E_TMP/helpers.log"
watch_helpers() {
    declare -A seen
    local t now p
    while :; do
        t=$(date +%s.%N)
        now=" $(pgrep -r R,S,D,T -P "$PROGRAM_PID" | tr '\n' ' ' || true) "
        for p in $now; do
            [ -n "${seen[$p]:-}" ] || { seen[$p]=$t; echo "$p start $t"; }
        done
        for p in "${!seen[@]}"; do
            case "$now" in *" $p "*) ;; *) echo "$p end $t"; unset "seen[$p]" ;; esac
        done
        sleep 0.05
    done
}
watch_helpers >"$HELPERS" &
E2E_PIDS+=($!)
helpers_started() { awk '$2 == "start"' "$HELPERS" | wc -l; }
started_more() { [ "$(helpers_started)" -gt "$1" ]; }
helpers_running() { [ "$(awk '$2 == "start" { n++ } $2 == "end" { n-- } END { print n + 0 }' "$HELPERS")" -gt 0 ]; }
no_helper_running() { ! helpers_running; }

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
e2e_until 30 started_more 0 || e2e_fail "no chime asked for by the reminder"
xdotool windowactivate --sync "$(box_up)" key Return
e2e_until 30 no_box || e2e_fail "the message stayed up"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_until 30 no_helper_running || e2e_fail "the reminder's chime is still waiting for the server"

# --- "Play sound" while the server hangs ----------------------------------------------------
for round in 1 2; do
    before=$(helpers_started)
    play_sound
    answering || e2e_fail "the program stopped answering after Play sound ($round)"
    e2e_until 10 started_more "$before" || e2e_fail "Play sound asked for no chime ($round)"
    e2e_until 30 no_helper_running || e2e_fail "the chime of Play sound is still waiting for the server ($round)"
done
# Both toggles saved: the chime is on again, as the last part expects.
alive "Play sound with a hung server"
windows=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name . | wc -l)
[ "$windows" = 1 ] || e2e_fail "$windows windows after Play sound with a hung server (a message?)"
e2e_shot play-sound
# Each chime asked for was given up on within 1.5 s (as seen every 50 ms or so, so with
# a little more).
lives=$(awk '$2 == "start" { s[$1] = $3 } $2 == "end" && ($1 in s) { printf "%.2f ", $3 - s[$1] }' "$HELPERS")
e2e_log "chimes given up on after: ${lives}s"
[ "$(echo $lives | wc -w)" = 3 ] || e2e_fail "3 chimes expected to wait for the server, seen: $(cat "$HELPERS")"
for life in $lives; do
    awk -v l="$life" 'BEGIN { exit !(l <= 1.8) }' || e2e_fail "a chime waited ${life}s for the hung server"
done

# --- The server runs again: nothing late, then the next chime whole -------------------------
resume_server
e2e_until 50 pactl info || e2e_fail "the sound server did not come back"
sleep 0.5
streams=$(pactl list sink-inputs short)
[ -z "$streams" ] || e2e_fail "a sound plays after the server's return, unasked: $streams"
e2e_record "$E2E_TMP/rec.wav"
sleep 0.5
play_sound
sleep 2
e2e_record_end resumed
found=$(python3 "$(dirname "$0")/chime_notes.py" "$ARTIFACTS/resumed.wav" 1) ||
    e2e_fail "not one whole chime after the server's return: $found"
e2e_log "after the server's return: $found"
alive "the server's return"
e2e_pass
