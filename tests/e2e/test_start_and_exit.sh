#!/usr/bin/env bash
# The program starts with its main window and ends with exit code 0 when the window
# is closed and on SIGTERM, also while a reminder's message is open.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop

e2e_start
main=$(e2e_window main)
read -r x y w h <<<"$(e2e_geometry "$main")"
# The client area of 401 x 313 inside the frame the program draws: 7-pixel borders and a
# 28-pixel caption bar.
[ "$w" = 415 ] && [ "$h" = 348 ] || e2e_fail "window ${w}x${h}, expected 415x348 (client 401x313)"
# The program icon comes with the window, in its sizes for a screen of a pixel a point.
icons=$(xprop -len 100000000 -id "$main" _NET_WM_ICON | sed -n 's/^.*Icon (\([0-9]*\) x [0-9]*).*$/\1/p' | sort -n | tr '\n' ' ')
[ "$icons" = "16 24 32 48 64 128 " ] || e2e_fail "window icon sizes: '$icons'"
e2e_shot started
# Closing the window (as the close box does) ends the program.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_expect_exit 0

e2e_start
kill -TERM "$PROGRAM_PID"
e2e_expect_exit 0

# Ended (as by the session's end) from inside the message's loop: the message, drawn in
# the overlay, goes with the overlay's window.
e2e_start
e2e_plan_reminder "$(date -d '+3 seconds' +%H:%M:%S)" "Tea"
e2e_until 100 e2e_notification || e2e_fail "no message"
kill -TERM "$PROGRAM_PID"
e2e_expect_exit 0
e2e_pass
