#!/usr/bin/env bash
# The Play sound link on a real sound server: started before the server, the program
# stays quiet and reports nothing; once the server is up a click puts the three notes
# (880, 659, 880 Hz) on it, the last with its whole length and fade; a second click
# 0.3 s later adds nothing; with "Enable sound notification" off the link still plays.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
# The server's address is known before it runs.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
e2e_start
main=$(e2e_window main)
read -r _ _ w h <<<"$(e2e_geometry "$main")"
# The client area (401 x 313) sits inside whatever frame the window has.
ox=$(((w - 401) / 2)) oy=$((h - 313 - (w - 401) / 2))
click_client() { e2e_click "$main" $((ox + $1)) $((oy + $2)); }
play_sound() { click_client 190 206; }

play_sound
sleep 1
play_sound
sleep 0.5
kill -0 "$PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended without a sound server"
windows=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" --name . | wc -l)
[ "$windows" = 1 ] || e2e_fail "$windows windows without a sound server (a message?)"

e2e_start_sound
parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" &
recorder=$!
E2E_PIDS+=($recorder)
e2e_until 50 sh -c 'pactl list source-outputs short | grep -q .' || e2e_fail "the recorder did not start"
sleep 0.5

play_sound
sleep 0.3
play_sound
sleep 1.5
click_client 25 206 # "Enable sound notification" off
sleep 0.3
play_sound
sleep 1.5
kill -INT "$recorder" 2>/dev/null || true
sleep 0.3
cp "$E2E_TMP/rec.wav" "$ARTIFACTS/recording.wav"
e2e_shot after

# Which of 880 and 659 Hz sounds, 10 ms at a time; then the runs of each.
python3 - "$E2E_TMP/rec.wav" "$(dirname "$0")" <<'PY' || e2e_fail "the chimes on the server are not as expected"
import sys
sys.path.insert(0, sys.argv[2])
from chime_notes import analyse, notes
runs, frames = analyse(sys.argv[1])
notes = notes(runs)
print(' '.join('%s@%.2f:%.2f' % (s, a / 100, l / 100) for s, a, l in notes))
assert [s for s, _, _ in notes] == list('AEAAEA'), 'two chimes of A5 E5 A5 expected'
for k in (0, 3):
    a, e, a2 = notes[k:k + 3]
    assert abs(a[2] - 25) <= 3 and abs(e[2] - 23) <= 3, 'note lengths'
    assert e[1] == a[1] + a[2] and a2[1] == e[1] + e[2], 'gap between notes'
    # The third note: held, then faded to silence about 0.33 s after its onset.
    assert 30 <= a2[2] <= 36, 'third note cut short or too long: %d ms' % (a2[2] * 10)
    held, halfway = frames[a2[1] + 20], frames[a2[1] + 28]
    assert 0.1 < held < 0.25, 'third note level %.3f' % held
    assert 0.3 < halfway / held < 0.8, 'no fade: %.2f' % (halfway / held)
# The second chime started with the checkbox off, more than 1.5 s after the first.
# The third click's chime stands apart from the first (the first stream to a new server
# may start late, so measure the silence between them, not the clicks' distance).
assert notes[3][1] - (notes[2][1] + notes[2][2]) >= 20, 'second chime runs on from the first'
PY
kill -0 "$PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended"
e2e_pass
