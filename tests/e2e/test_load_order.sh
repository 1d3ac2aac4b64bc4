#!/usr/bin/env bash
# The program lists its libraries in an order of its own, so that the loader finds most
# symbols sooner (app/CMakeLists.txt). Where two libraries define the same symbol the first
# in that order provides it; the order must not change which one does. The program and the
# same program linked in the linker's own order (TOCKLY_DEFAULT_ORDER) start, show their
# window and end; every symbol both look up must come from the same library in both.
source "$(dirname "$0")/lib.sh" "$1"
REFERENCE="$(readlink -f "${TOCKLY_DEFAULT_ORDER:?not given}")"
e2e_desktop

# Prints "library|symbol|version|provider" for each lookup the program's process made.
bindings_of() {
    local program=$1 name=$2
    LD_DEBUG=bindings LD_DEBUG_OUTPUT="$E2E_TMP/$name" "$program" >"$E2E_TMP/$name.log" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
    e2e_wait_window main || e2e_fail "the main window of $program did not come up"
    kill -TERM "$PROGRAM_PID"
    e2e_expect_exit 0
    sed -n "s/^ *[0-9]*:[[:space:]]*binding file \([^ ]*\) \[[0-9]*\] to \([^ ]*\) \[[0-9]*\]: normal symbol \`\([^']*\)'\( \[\([^]]*\)\]\)\{0,1\}\$/\1|\3|\5|\2/p" \
        "$E2E_TMP/$name.$PROGRAM_PID" |
        sed "s#^$program|#PROGRAM|#; s#|$program\$#|PROGRAM#" | sort -u
}
bindings_of "$PROGRAM" listed >"$E2E_TMP/listed.txt"
bindings_of "$REFERENCE" linker >"$E2E_TMP/linker.txt"

# Joined on library, symbol and version: the lookups both made, with the two providers.
awk -F'|' 'NR == FNR { provider[$1 "|" $2 "|" $3] = $4; next }
           ($1 "|" $2 "|" $3) in provider { both++; if (provider[$1 "|" $2 "|" $3] != $4) print $1, $2, $3 ": " provider[$1 "|" $2 "|" $3] " instead of " $4 }
           END { print both > "/dev/stderr" }' \
    "$E2E_TMP/listed.txt" "$E2E_TMP/linker.txt" >"$E2E_TMP/moved.txt" 2>"$E2E_TMP/both.txt"
both=$(cat "$E2E_TMP/both.txt")
e2e_log "$(wc -l <"$E2E_TMP/listed.txt") lookups in the program's order, $(wc -l <"$E2E_TMP/linker.txt") in the linker's, $both in both"
[ "$both" -gt 5000 ] || e2e_fail "only $both lookups to compare"
if [ -s "$E2E_TMP/moved.txt" ]; then
    head -n 20 "$E2E_TMP/moved.txt"
    e2e_fail "$(wc -l <"$E2E_TMP/moved.txt") symbols come from another library in the program's order"
fi
e2e_pass
