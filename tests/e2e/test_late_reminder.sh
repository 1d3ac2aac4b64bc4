#!/usr/bin/env bash
# A reminder whose second the program never saw comes as soon as the program runs again,
# late rather than never: the program stopped over its second (SIGSTOP, SIGCONT), and the
# wall clock moved forward over it by 10 s and by half an hour, as a computer waking from
# sleep sees it. Each time with the chime, and "reminder is executed" after Enter.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/lib_late.sh"
e2e_desktop compositor sound

# The program's wall clock is the real one plus the seconds in this file, read anew at
# every look (timers keep the real, monotonic clock).
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$FAKETIME_LIB" ] || e2e_fail "libfaketime is not installed"
echo "+0" >"$E2E_TMP/faketime"
LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$E2E_TMP/faketime FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 \
    e2e_start
clock_ahead() {
    late_offset=$1
    echo "+$1" >"$E2E_TMP/faketime"
    e2e_log "the program's clock set $1 s ahead"
}

late_frozen_case

late_plan 8 "Clock moved 10 s forward"
late_sleep_until "$((late_planned_epoch - late_offset - 3))"
clock_ahead $((late_offset + 10))
late_fired_within 1.5 forward-10s

late_plan 10 "Clock moved half an hour forward"
late_sleep_until "$((late_planned_epoch - late_offset - 5))"
clock_ahead $((late_offset + 1800))
late_fired_within 1.5 forward-30min

# Fired once each: nothing more comes.
sleep 1.5
e2e_notification >/dev/null && e2e_fail "a reminder fired again"
e2e_pass
