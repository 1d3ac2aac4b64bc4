#!/usr/bin/env bash
# The Play sound link on a real sound server: started before the server, the program
# stays quiet and reports nothing; once the server is up a click puts the three notes
# (880, 659, 880 Hz) on it, the last with its whole length and fade, and a second click
# 0.3 s later adds nothing, on an idle machine and on one whose cores are all busy; with
# "Enable sound notification" off the link still plays.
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
# whole_chimes NAME COUNT: the recording holds COUNT whole chimes and nothing else.
whole_chimes() {
    local found
    found=$(python3 "$(dirname "$0")/chime_notes.py" "$ARTIFACTS/$1.wav" "$2") ||
        e2e_fail "$1: not $2 whole chime(s) on the server: $found"
    e2e_log "$1: $found"
}

# Two clicks 0.3 s apart, one chime; the busy machine has a busy loop on every core.
for load in idle busy; do
    hogs=()
    if [ "$load" = busy ]; then
        for ((i = 0; i < $(nproc); i++)); do
            bash -c 'while :; do :; done' &
            hogs+=($!)
            E2E_PIDS+=($!)
        done
    fi
    e2e_record "$E2E_TMP/$load.wav"
    sleep 0.5
    play_sound
    sleep 0.3
    play_sound
    sleep 2
    e2e_record_end "$load"
    [ ${#hogs[@]} -gt 0 ] && kill "${hogs[@]}"
    whole_chimes "$load" 1
done

click_client 25 206 # "Enable sound notification" off
sleep 0.3
e2e_record "$E2E_TMP/sound-off.wav"
sleep 0.5
play_sound
sleep 2
e2e_record_end sound-off
e2e_shot after
whole_chimes sound-off 1
kill -0 "$PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended"
e2e_pass
