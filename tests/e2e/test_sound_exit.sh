#!/usr/bin/env bash
# The program ended from outside (SIGKILL, SIGTERM) while its chime plays, and while the
# sound server takes the connection and never answers: its windows leave the screen at
# once, its session-bus connection goes with it, and no process of ours is left once the
# chime's length (0.83 s) and a second have passed.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop dbus sound
REAL_SERVER=$PULSE_SERVER

# A server that accepts connections and never says a word.
SILENT="$E2E_TMP/silent-native"
/usr/bin/python3 - "$SILENT" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    held.append(server.accept()[0])
PY
E2E_PIDS+=($!)
e2e_until 50 test -S "$SILENT" || e2e_fail "the silent server did not start"

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# within SECONDS COMMAND...: true when the command succeeds, and does so before SECONDS have
# passed since $ended; WHEN is how long after $ended it last finished.
within() {
    local limit=$1 ok
    shift
    while :; do
        ok=0
        "$@" >/dev/null 2>&1 || ok=1
        WHEN=$(since "$ended")
        awk -v w="$WHEN" -v l="$limit" 'BEGIN { exit !(w <= l) }' || return 1
        [ $ok = 0 ] && return 0
        sleep 0.05
    done
}
# Processes of ours still running (not ended, whether reaped or not): the program and its
# chime helper, told from those of other desktops by this desktop's runtime folder.
ours() {
    local pid
    for pid in $(pgrep '^tockly'); do
        [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" = Z ] && continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" || continue
        echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
    done
}
none_of_ours() { [ -z "$(ours)" ]; }
# Windows like the program's (its only windows on this display).
windows_up() { xdotool search --onlyvisible --name '^(Tockly|[0-9].*)$' 2>/dev/null | grep -q .; }
no_windows() { ! windows_up; }
bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$1" "${@:2}" 2>/dev/null; }
# The names on the session bus held by process $1.
bus_names_of() {
    local name
    for name in $(bus ListNames | awk -F'"' '/string/ { print $2 }'); do
        [ "$(bus GetConnectionUnixProcessID "string:$name" | awk '/uint32/ { print $2 }')" = "$1" ] && echo "$name"
    done
    return 0
}
names_gone() {
    local name
    for name in $1; do
        bus GetNameOwner "string:$name" >/dev/null && return 1
    done
    return 0
}

for server in playing silent; do
    for sig in KILL TERM; do
        case=$server-$sig
        if [ "$server" = playing ]; then
            export PULSE_SERVER=$REAL_SERVER
        else
            export PULSE_SERVER="unix:$SILENT"
        fi
        e2e_start
        main=$(e2e_window main)
        names=$(bus_names_of "$PROGRAM_PID")
        e2e_client_click "$main" 401 313 190 206 # Play sound
        e2e_until 30 pgrep -P "$PROGRAM_PID" || e2e_fail "$case: no process plays the chime"
        if [ "$server" = playing ]; then
            e2e_until 30 sh -c 'pactl list sink-inputs short | grep -q .' || e2e_fail "$case: the chime does not play"
        fi
        sleep 0.3 # in the middle of the chime, or of the wait for the server
        e2e_shot "$case-before"
        kill -"$sig" "$PROGRAM_PID"
        ended=$(now)
        within 1 no_windows || e2e_fail "$case: the windows are still on the screen ${WHEN}s after"
        windows_gone=$WHEN
        names_gone=none
        if [ -n "$names" ]; then
            within 1 names_gone "$names" || e2e_fail "$case: the bus still has $(echo $names) ${WHEN}s after"
            names_gone=$WHEN
        fi
        within 1.83 none_of_ours || e2e_fail "$case: still running ${WHEN}s after: $(ours | tr '\n' ' ')"
        e2e_log "$case: windows gone ${windows_gone}s after, bus names ($(echo $names)) ${names_gone}s, no process of ours ${WHEN}s"
        wait "$PROGRAM_PID" 2>/dev/null || true
    done
done
e2e_pass
