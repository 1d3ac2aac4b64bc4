# A panel that hosts tray icons over D-Bus (StatusNotifierItem), sourced after lib.sh
# with a session bus up: our own watcher (sni.py) on it, and the program's item as that
# watcher has it.
#
#   start_watcher / stop_watcher   # the watcher comes up (or goes), as a panel does
#   item                           # "NAME/PATH" of the program's registered item, if any
#   "${SNI[@]}" activate "$(item)" # sni.py's other commands: prop, menu, click, pixmaps

SNI=(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/sni.py")
WATCHER_PID=""
WATCHER_LOG=""
start_watcher() {
    WATCHER_LOG="$E2E_TMP/watcher.$RANDOM.log"
    : >"$WATCHER_LOG"
    "${SNI[@]}" watcher "$WATCHER_LOG" 2>>"$E2E_TMP/watcher.err" &
    WATCHER_PID=$!
    E2E_PIDS+=("$WATCHER_PID")
    e2e_until 100 grep -q '^watching' "$WATCHER_LOG" ||
        { cat "$E2E_TMP/watcher.err"; e2e_fail "the watcher did not start"; }
}
stop_watcher() {
    kill "$WATCHER_PID"
    e2e_until 50 sh -c "! kill -0 $WATCHER_PID" || e2e_fail "the watcher did not end"
}
item() { "${SNI[@]}" items 2>/dev/null | grep "StatusNotifierItem-$PROGRAM_PID-" | head -n1; }
no_item() { [ -z "$(item)" ]; }
