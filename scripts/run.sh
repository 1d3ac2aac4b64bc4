#!/usr/bin/env bash
# Installs what is missing, builds and starts Tockly. Without a display it starts a
# virtual X server with a window manager, runs the program there and writes a
# screenshot to build/screenshot.png.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/deps.sh"

install_missing $BUILD_PACKAGES $RUN_PACKAGES
# The program alone: the tests and benchmarks are for scripts/test.sh.
build_program tockly
PROGRAM="$ROOT/build/bin/tockly"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$PROGRAM"
fi

pids=()
cleanup() {
    local i
    # The program first, so it never sees its X server go away.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

source "$ROOT/scripts/xserver.sh"
start_xvfb /dev/null || { echo "run.sh: the virtual X server did not start" >&2; exit 1; }
pids+=("$XVFB_PID")
echo "No display found: started a virtual X server on $DISPLAY with a window manager."
openbox >/dev/null 2>&1 &
pids+=($!)

"$PROGRAM" &
program=$!
pids+=($program)
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Tockly"\|[0-9]:[0-9][0-9]' && break
    sleep 0.1
done
sleep 1
/usr/bin/import -window root "$ROOT/build/screenshot.png"
echo "Tockly runs on the virtual display $DISPLAY; screenshot: build/screenshot.png"
echo "Press Ctrl+C to stop."
wait "$program"
