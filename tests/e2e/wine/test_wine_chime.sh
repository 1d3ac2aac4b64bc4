#!/usr/bin/env bash
# The chime of five reminders in a row under Wine, recorded from the sound server's sink
# while the screen darkens and the box comes up over it: each is whole, three notes
# (A5 E5 A5) of their lengths one after the other, with no silence or click inside; and
# then the Play sound link's chime, asked with no window coming up, as whole.
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"

e2e_desktop compositor sound
e2e_start
MAIN=$(e2e_window main)
parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" &
recorder=$!
E2E_PIDS+=($recorder)
e2e_until 50 sh -c 'pactl list source-outputs short | grep -q .' || e2e_fail "the recorder did not start"

for round in 1 2 3 4 5; do
    planned=$(date -d "+8 seconds" +"%-I:%M:%S %p")
    e2e_plan_reminder "$planned" "Reminder $round"
    e2e_until 200 e2e_notification || e2e_fail "reminder $round: no box (planned for $planned, now $(date +%T))"
    sleep 1.2 # the chime's length
    [ "$round" = 1 ] && e2e_shot 01-notification
    xdotool windowactivate --sync "$(e2e_overlay)" key Return
    e2e_until 50 e2e_no_overlay || e2e_fail "reminder $round: the darkening stayed after Enter"
    e2e_focus "$MAIN"
done
e2e_client_click "$MAIN" 401 313 190 206 # Play sound
sleep 1.5
kill -INT "$recorder" 2>/dev/null || true
sleep 0.3
cp "$E2E_TMP/rec.wav" "$ARTIFACTS/chimes.wav"

verdicts=$(python3 "$(dirname "$0")/../chime_notes.py" --whole "$E2E_TMP/rec.wav")
e2e_log "chimes (start in the recording, verdict):"
printf '%s\n' "$verdicts"
[ "$(grep -c ' whole$' <<<"$verdicts")" = 6 ] && [ "$(wc -l <<<"$verdicts")" = 6 ] ||
    e2e_fail "not six whole chimes (five reminders and the link)"
xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4
e2e_expect_exit 0
e2e_pass
