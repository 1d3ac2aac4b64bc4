#!/usr/bin/env bash
# The Windows program under Wine, on the same private desktop as the Linux tests
# (compositor, sound server; the notification area is Wine's own, see lib_wine.sh),
# driven as a user would: the window's size, the two
# preferences in the registry, a reminder typed into the picker falling due over a
# darkened screen with the chime and its text, Enter, Minimize to the tray and back,
# About over the main window and its link handed to the shell's "open".
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"

# The shell's "open" of a web address ends in Wine's browser launcher, which hands it to
# the desktop's URL handler.
e2e_record_opened_urls

e2e_desktop compositor sound

main_visible() { xwininfo -id "$MAIN" 2>/dev/null | grep -q IsViewable; }
main_hidden() { ! main_visible; }
box() { xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$" 2>/dev/null | head -n1; }
no_box() { [ -z "$(box "$1")" ]; }
has_box() { [ -n "$(box "$1")" ]; }
reg_is() { [ "$(wine_reg_value "$1")" = "$2" ]; }

# --- The window and the preferences ----------------------------------------------------
e2e_start
MAIN=$(e2e_window main)
read -r _ _ w h <<<"$(e2e_geometry "$MAIN")"
e2e_log "main window ${w}x$h"
[ "$w" -ge 401 ] && [ "$h" -ge 313 ] && [ "$w" -le 441 ] && [ "$h" -le 373 ] ||
    e2e_fail "main window ${w}x$h, not a 401x313 client in its frame"
e2e_shot 01-started
[ -z "$(wine_reg_value play_sound)" ] || e2e_fail "the first start wrote settings"
e2e_client_click "$MAIN" 401 313 24 206
e2e_until 100 reg_is play_sound n || e2e_fail "play_sound is '$(wine_reg_value play_sound)', not n"
e2e_client_click "$MAIN" 401 313 24 229
e2e_until 100 reg_is check_run_notifications_when_minimize_program n ||
    e2e_fail "the check box did not write n"
e2e_client_click "$MAIN" 401 313 24 206
e2e_until 100 reg_is play_sound y || e2e_fail "play_sound did not go back to y"
e2e_client_click "$MAIN" 401 313 24 229
e2e_until 100 reg_is check_run_notifications_when_minimize_program y ||
    e2e_fail "the check box did not write y"
e2e_shot 02-preferences

# --- Minimize to the tray and back ---------------------------------------------------------
e2e_no_tray_icon || e2e_fail "an icon before Minimize"
e2e_minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize left the window up"
e2e_until 100 e2e_tray_icon || e2e_fail "no icon in the tray"
e2e_shot 03-in-tray
xdotool mousemove --window "$(e2e_tray_icon)" 10 10 click 1
e2e_until 50 main_visible || e2e_fail "the icon's click did not bring the window back"
e2e_tray_icon >/dev/null || e2e_fail "the icon went with the click (it stays until Show or a reminder)"

# --- A reminder typed into the picker ---------------------------------------------------------
# A point of the main window's plain background, left of the status line, to measure the
# darkening on.
read -r mx my <<<"$(e2e_client_screen_origin "$MAIN" 401 313)"
px=$((mx + 6)) py=$((my + 84))
before=$(e2e_pixel $px $py)
read -r r0 g0 b0 <<<"$before"
planned=$(date -d "+12 seconds" +"%-I:%M:%S %p")
e2e_log "planning a reminder for $planned"
e2e_plan_reminder "$planned" "Take the kettle off"
e2e_shot 04-planned
parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" &
E2E_PIDS+=($!)
recorder=$!
e2e_until 200 e2e_notification ||
    e2e_fail "no Notification box (planned for $planned, now $(date +%T))"
fired=$(date +"%-I:%M:%S %p")
e2e_log "the reminder is up at $fired"
[ "$fired" = "$planned" ] || e2e_fail "planned for $planned, fired at $fired"
e2e_until 20 e2e_overlay || e2e_fail "no overlay under the message"
sleep 1.2 # the chime's length
e2e_shot 05-notification
dark=$(e2e_pixel $px $py)
expected="$((r0 * 85 / 255)) $((g0 * 85 / 255)) $((b0 * 85 / 255))"
e2e_log "background $before, $dark under the overlay"
e2e_color_near "$dark" "$expected" 3 || e2e_fail "the window is $dark under the overlay, not $expected"
kill -INT "$recorder" 2>/dev/null || true
sleep 0.3
cp "$E2E_TMP/rec.wav" "$ARTIFACTS/chime.wav"
notes=$(python3 "$(dirname "$0")/../chime_notes.py" "$E2E_TMP/rec.wav")
e2e_log "chime: $notes"
[ "$(sed -E 's/@[^ ]*//g; s/ //g' <<<"$notes")" = AEA ] || e2e_fail "the chime recorded is '$notes', not A5 E5 A5"

# The box's text, copied from it as from any Windows message box. The box is drawn
# inside the overlay, which takes the keys.
NOTE=$(e2e_notification)
xdotool windowactivate --sync "$NOTE" key ctrl+c
e2e_until 30 sh -c 'xclip -o -selection clipboard 2>/dev/null | grep -q "Take the kettle off"' ||
    e2e_fail "the box does not show the text (clipboard: '$(xclip -o -selection clipboard 2>/dev/null)')"
xdotool windowactivate --sync "$NOTE" key Return
e2e_until 50 e2e_no_overlay || e2e_fail "the overlay stayed up after Enter"
e2e_until 50 e2e_no_tray_icon || e2e_fail "the icon stayed after the acknowledgement"
e2e_until 30 e2e_no_notification ||
    e2e_fail "Enter did not close the box"
sleep 0.5
light=$(e2e_pixel $px $py)
e2e_color_near "$light" "$before" 2 || e2e_fail "the window is $light after the acknowledgement, not $before"
e2e_shot 06-acknowledged

# --- About over the main window, and its link --------------------------------------------
e2e_client_click "$MAIN" 401 313 321 277
e2e_wait_window about 50 || e2e_fail "no About window"
about=$(e2e_window about)
e2e_shot 07-about
read -r mx my mw mh <<<"$(e2e_geometry "$MAIN")"
read -r ax ay aw ah <<<"$(e2e_geometry "$about")"
e2e_log "main at $mx,$my ${mw}x$mh; About at $ax,$ay ${aw}x$ah"
[ $((ax + aw / 2 - mx - mw / 2)) -le 8 ] && [ $((mx + mw / 2 - ax - aw / 2)) -le 8 ] ||
    e2e_fail "About is not centred over the main window"
e2e_client_click "$about" 310 231 40 94 # the link
e2e_until 100 test -s "$E2E_TMP/opened" || e2e_fail "the link reached no URL handler"
grep -qxF "$homepage" "$E2E_TMP/opened" || e2e_fail "the handler got '$(cat "$E2E_TMP/opened")'"
e2e_client_click "$about" 310 231 152 197 # Close
e2e_until 30 no_box About ||
    e2e_fail "About did not close"

xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4
e2e_expect_exit 0
e2e_pass
