#!/usr/bin/env bash
# The two preferences survive a restart: a click on a check box is saved at once in
# the per-user hive file, a start reads it back and writes nothing.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop

HIVE="$XDG_CONFIG_HOME/tockly/registry.reg"
hive_text() { iconv -f UTF-16LE -t UTF-8 "$HIVE" | tr -d '\r\357\273\277'; }
saved() { hive_text | grep -qxF "$1"; }
# The check boxes' indicators, in the main window's client coordinates.
SOUND=(24 206)
CHECK=(24 229)

e2e_start
main=$(e2e_window main)
[ ! -e "$HIVE" ] || e2e_fail "the start wrote the hive file"
e2e_client_click "$main" 401 313 "${SOUND[@]}"
e2e_until 50 saved '"play_sound"="n"' || e2e_fail "unchecking the sound box was not saved"
saved '"check_run_notifications_when_minimize_program"="y"' || e2e_fail "the other value was not saved with it"
[ "$(hive_text | head -n1)" = "Windows Registry Editor Version 5.00" ] || e2e_fail "not a registry export"
saved '[HKEY_CURRENT_USER\software\tockly_3_en]' || e2e_fail "not under software\\tockly_3_en"
[ "$(stat -c %a "$HIVE")" = 600 ] && [ "$(stat -c %a "$(dirname "$HIVE")")" = 700 ] ||
    e2e_fail "the hive file or its folder is open to others"
e2e_shot unchecked
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_expect_exit 0

before=$(md5sum <"$HIVE")
e2e_start
main=$(e2e_window main)
sleep 0.5
[ "$(md5sum <"$HIVE")" = "$before" ] || e2e_fail "the start rewrote the hive file"
e2e_shot restarted
# A click on the other box saves both states: the sound box must still be unchecked.
e2e_client_click "$main" 401 313 "${CHECK[@]}"
e2e_until 50 saved '"check_run_notifications_when_minimize_program"="n"' || e2e_fail "the second box was not saved"
saved '"play_sound"="n"' || e2e_fail "the sound box lost its state over the restart"
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_expect_exit 0
e2e_pass
