# A reminder whose second the program never saw, sourced after lib.sh (and lib_wine.sh):
# it must come at once when the program runs again, with the chime, and be acknowledged
# as any other.
#
#   late_plan SECONDS TEXT      plans a reminder that many seconds ahead of the program's
#                               clock (late_offset: seconds the program's clock is ahead)
#   late_fired_within LIMIT WHAT   from now on: the box within LIMIT seconds, the chime
#                               whole, Enter, the window back with "reminder is executed"
#
# LATE_TIME_FORMAT is the time as the picker takes it (date(1)'s format); LATE_AHEAD how
# far ahead the frozen case plans, time enough to type it in.

LATE_TIME_FORMAT=${LATE_TIME_FORMAT:-%H:%M:%S}
LATE_AHEAD=${LATE_AHEAD:-6}
late_offset=0

late_plan() {
    late_planned_epoch=$(($(date +%s) + late_offset + $1))
    local planned
    planned=$(date -d "@$late_planned_epoch" +"$LATE_TIME_FORMAT")
    e2e_log "planning \"$2\" for $planned on the program's clock"
    e2e_plan_reminder "$planned" "$2"
    [ $(($(date +%s) + late_offset)) -lt "$late_planned_epoch" ] || e2e_fail "planning took until the planned second"
}

# Sleeps until the real clock reads the given epoch second plus a fraction ("12.5").
late_sleep_until() {
    local left
    left=$(echo "$1 - $(date +%s.%N)" | bc)
    awk -v l="$left" 'BEGIN { exit !(l > 0) }' && sleep "$left"
    return 0
}

# The status line, read from the screen.
late_status() {
    local main mx my
    main=$(e2e_window main) || return 1
    read -r mx my <<<"$(e2e_client_screen_origin "$main" 401 313)"
    /usr/bin/import -window root -crop "330x18+$((mx + 15))+$((my + 66))" +repage "$E2E_TMP/status.png" 2>/dev/null
    /usr/bin/convert "$E2E_TMP/status.png" -resize 300% -colorspace Gray "$E2E_TMP/status-big.png"
    tesseract "$E2E_TMP/status-big.png" - --psm 7 2>/dev/null | tr -s ' \n' ' ' | sed 's/ *$//'
}
late_status_is() { [ "$(late_status)" = "$1" ]; }

# The notes recorded so far, and whether they are the whole chime.
late_notes() { python3 "$(dirname "${BASH_SOURCE[0]}")/chime_notes.py" "$E2E_TMP/rec.wav"; }
late_chime_recorded() { [ "$(late_notes | sed -E 's/@[^ ]*//g; s/ //g')" = AEA ]; }

late_fired_within() {
    local limit=$1 what=$2 since recorder delay notes
    since=$(date +%s.%N)
    parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" &
    recorder=$!
    E2E_PIDS+=($recorder)
    e2e_until "$(awk -v l="$limit" 'BEGIN { print int(l * 10) + 50 }')" e2e_notification || e2e_fail "$what: no Notification box"
    delay=$(echo "$(date +%s.%N) - $since" | bc)
    e2e_log "$what: the box came ${delay}s later"
    e2e_shot "$what"
    awk -v d="$delay" -v l="$limit" 'BEGIN { exit !(d <= l) }' || e2e_fail "$what: the box came ${delay}s later"
    # The chime is 0.8 s long; on a busy machine it may come a moment after the box.
    e2e_until 40 late_chime_recorded || true
    sleep 0.3
    kill -INT "$recorder" 2>/dev/null || true
    sleep 0.3
    cp "$E2E_TMP/rec.wav" "$ARTIFACTS/$what.wav"
    notes=$(late_notes)
    e2e_log "$what: chime $notes"
    [ "$(sed -E 's/@[^ ]*//g; s/ //g' <<<"$notes")" = AEA ] || e2e_fail "$what: the chime recorded is '$notes', not A5 E5 A5"
    xdotool windowactivate --sync "$(e2e_notification)" key Return
    e2e_until 50 e2e_no_notification || e2e_fail "$what: Enter did not close the box"
    e2e_until 50 e2e_no_overlay || e2e_fail "$what: the overlay stayed up"
    e2e_wait_window main 50 || e2e_fail "$what: the main window did not come back"
    xdotool mousemove 0 0
    e2e_until 30 late_status_is "Status: reminder is executed" ||
        e2e_fail "$what: the status line reads '$(late_status)'"
}

# The program stopped (SIGSTOP) from a second before its planned second to 1.5 s after.
late_frozen_case() {
    late_plan "$LATE_AHEAD" "Frozen over its second"
    late_sleep_until "$((late_planned_epoch - late_offset - 1))"
    kill -STOP "$PROGRAM_PID"
    late_sleep_until "$((late_planned_epoch - late_offset + 1)).5"
    e2e_notification >/dev/null && e2e_fail "a box while the program was stopped"
    kill -CONT "$PROGRAM_PID"
    late_fired_within 1.5 frozen
}
