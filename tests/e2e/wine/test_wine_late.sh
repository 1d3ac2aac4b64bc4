#!/usr/bin/env bash
# The Windows program stopped (SIGSTOP) from a second before its reminder's second to
# 1.5 s after it: once it runs again the reminder comes at once, with the chime, and the
# acknowledgement leaves "reminder is executed".
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"
LATE_TIME_FORMAT="%-I:%M:%S %p" LATE_AHEAD=10
source "$(dirname "$0")/../lib_late.sh"
e2e_desktop compositor sound
e2e_start
late_frozen_case
e2e_pass
