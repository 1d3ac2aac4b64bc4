#!/usr/bin/env bash
# Started where no display can be opened (none named, or one that is not there), the
# program says so in a plain sentence and exits with 1, rather than aborting with Qt's
# advice to reinstall it.
source "$(dirname "$0")/lib.sh" "$1"
for display in "" ":4242"; do
    rc=0
    DISPLAY=$display timeout 30 "$PROGRAM" >"$E2E_TMP/out.txt" 2>&1 || rc=$?
    e2e_log "DISPLAY='$display': exit $rc, said: $(tr '\n' ' ' <"$E2E_TMP/out.txt")"
    [ "$rc" = 1 ] || e2e_fail "exit code $rc without a display, expected 1"
    grep -q "Tockly cannot start: no display could be opened." "$E2E_TMP/out.txt" || e2e_fail "no plain message"
    ! grep -qi "reinstall" "$E2E_TMP/out.txt" || e2e_fail "Qt's advice to reinstall is still there"
done
e2e_pass
