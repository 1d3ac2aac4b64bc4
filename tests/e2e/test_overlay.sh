#!/usr/bin/env bash
# A reminder reached on a real desktop: the overlay darkens the screen to a third, the
# chime plays, the "Notification" box shows the text, Enter acknowledges, and the
# overlay goes away shortly after.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop compositor sound
e2e_start
main=$(e2e_window main)
# The client area's top-left corner on the screen.
read -r mx my <<<"$(e2e_client_screen_origin "$main" 401 313)"

# A point of the main window's plain background, left of the status line.
px=$((mx + 6)) py=$((my + 84))
read -r r0 g0 b0 <<<"$(e2e_pixel $px $py)"

planned=$(date -d "+5 seconds" +%H:%M:%S)
e2e_plan_reminder "$planned" "Water the plants"
e2e_shot planned

parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/chime.wav" &
recorder=$!
E2E_PIDS+=($recorder)

e2e_until 120 e2e_notification || e2e_fail "no Notification box"
fired_at=$(date +%s.%N)
planned_epoch=$(date -d "$planned" +%s)
delay=$(echo "$fired_at - $planned_epoch" | bc)
e2e_log "message up ${delay}s after the start of the planned second"
awk -v d="$delay" 'BEGIN { exit !(d >= 0 && d < 1.5) }' || e2e_fail "fired ${delay}s from the planned second"

overlay=$(e2e_overlay) || e2e_fail "no overlay covering the screen"
sleep 0.3
e2e_shot notification
read -r r1 g1 b1 <<<"$(e2e_pixel $px $py)"
e2e_log "background ${r0},${g0},${b0} -> ${r1},${g1},${b1} under the overlay"
for pair in "$r0 $r1" "$g0 $g1" "$b0 $b1"; do
    read -r before after <<<"$pair"
    expected=$((before * 85 / 255))
    [ $((after - expected)) -le 3 ] && [ $((expected - after)) -le 3 ] ||
        e2e_fail "pixel $after under the overlay, expected about $expected"
done

sleep 1
box=$(e2e_notification)
xdotool windowactivate --sync "$box" key Return
acked=$(date +%s.%N)
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
gone=$(date +%s.%N)
e2e_log "overlay gone $(echo "$gone - $acked" | bc)s after the confirmation"
e2e_shot acknowledged

kill -INT "$recorder" 2>/dev/null || true
sleep 0.3
peak=$(sox "$E2E_TMP/chime.wav" -n stat 2>&1 | awk '/Maximum amplitude/{print $3}')
e2e_log "recorded peak amplitude $peak"
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.2) }' || e2e_fail "no chime on the sound server"
cp "$E2E_TMP/chime.wav" "$ARTIFACTS/chime.wav"
e2e_pass
