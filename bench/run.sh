#!/usr/bin/env bash
# Benchmarks of the program beside two peers (xmessage, zenity --info), measured in one
# run on a private X desktop (Xvfb, openbox, a PulseAudio null sink), written to
# bench/results.md. Nothing here passes or fails: it measures and reports.
#
#   bash bench/run.sh [BUILD_DIR]      default BUILD_DIR: build-bench next to bench/
#   BENCH_QUICK=1 bash bench/run.sh    fewer rounds and shorter periods, for trying it out
#   BENCH_OUT=FILE                     where the report goes (default bench/results.md)
#
# 1. start-up: process start to its first window, mapped at all and put on the screen by the
#    window manager, and VmRSS one second later; and the instructions to the first map
#    request, counted by callgrind; both also with the accessibility bus on;
# 3. idle cost over 60 s, with a reminder planned and without;
# 4. firing precision with the real clock: 20 reminders planned through the GUI, on an
#    idle machine and with every core busy;
# 2. memory over 1000 plan-fire-acknowledge cycles through the clock seam;
# 6. typing into the text box holding a megabyte of text (for information);
# 5. binary size and the build time of the program from a clean tree.
set -euo pipefail

BENCH_DIR="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$BENCH_DIR")"
BUILD="$(readlink -f "${1:-$ROOT/build-bench}")"
OUT="${BENCH_OUT:-$BENCH_DIR/results.md}"
QUICK="${BENCH_QUICK:-0}"
if [ "$QUICK" = 1 ]; then
    ROUNDS=3 CYCLES=200 EVERY=50 IDLE_S=10 FIRINGS=4
else
    ROUNDS=9 CYCLES=1000 EVERY=100 IDLE_S=60 FIRINGS=20
fi
log() { echo "[bench $(date -u +%H:%M:%S)] $*" >&2; }

# Tools, installed as the dependency script does when missing.
PACKAGES="cmake g++ pkg-config qt6-base-dev libgl-dev libx11-dev libxres-dev libpulse-dev
  xvfb xauth x11-utils xdotool openbox pulseaudio pulseaudio-utils dbus dbus-x11 zenity linux-perf python3 time binutils valgrind"
missing=()
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

log "building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DTOCKLY_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target tockly tockly_bench_cycles tockly_bench_bareqt tockly_bench_mapprobe tockly_bench_chimeprobe \
    tockly_bench_textbox >/dev/null
TOCKLY="$BUILD/bin/tockly"
MAPPROBE="$BUILD/bin/tockly_bench_mapprobe"
CHIMEPROBE="$BUILD/bin/tockly_bench_chimeprobe"
CYCLER="$BUILD/bin/tockly_bench_cycles"
BAREQT="$BUILD/bin/tockly_bench_bareqt"
TEXTBOX="$BUILD/bin/tockly_bench_textbox"

RAW="$BUILD/bench-raw"
rm -rf "$RAW"
mkdir -p "$RAW"

# --- Machine -------------------------------------------------------------------------
{
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "nproc=$(nproc)"
    echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n1)"
    echo "memory=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
    echo "kernel=$(uname -r)"
    echo "os=$(. /etc/os-release && echo "$PRETTY_NAME")"
    echo "qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)"
    echo "compiler=$(c++ --version | head -n1)"
    echo "build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt" | grep . || echo "RelWithDebInfo (the project's default)")"
    echo "load_before=$(cut -d' ' -f1-3 /proc/loadavg)"
    echo "quick=$QUICK"
} >"$RAW/machine.txt"

# --- The desktop ---------------------------------------------------------------------
# The end-to-end harness gives the private desktop, the program's start and its clicks.
# shellcheck source=../tests/e2e/lib.sh
source "$ROOT/tests/e2e/lib.sh" "$TOCKLY"
e2e_desktop dbus sound

# --- 1. Start-up, interleaved ----------------------------------------------------------
log "start-up: $ROUNDS rounds (and one not counted)"
run_peer() {
    case "$1" in
    tockly) "$MAPPROBE" launch 1000 "$TOCKLY" ;;
    xmessage) "$MAPPROBE" launch 1000 xmessage "Tockly benchmark" ;;
    zenity) "$MAPPROBE" launch 1000 zenity --info --text "Tockly benchmark" ;;
    bareqt) "$MAPPROBE" launch 1000 "$BAREQT" ;;
    esac 2>>"$RAW/startup.err"
}
peers=(tockly xmessage zenity bareqt)
for ((round = 0; round <= ROUNDS; round++)); do
    for ((k = 0; k < ${#peers[@]}; k++)); do
        peer=${peers[(round + k) % ${#peers[@]}]} # each takes every place in the order in turn
        line=$(run_peer "$peer") || line="map_ms=nan wm_map_ms=nan rss_kb=nan"
        [ "$round" -gt 0 ] && echo "$peer $round $line" >>"$RAW/startup.txt"
        sleep 0.2
    done
done

# --- 1a. The same with the accessibility bus on, as a desktop with a screen reader has it:
# Qt's bridge then connects to that bus and puts every window's controls on it as they
# are shown. The bus is the session's own (at-spi), switched on as a screen reader does.
# Everything else runs as on most desktops, with the bus off.
A11Y=(env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
a11y_bus() { # true or false
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<$1>" >/dev/null
}
a11y_bus=1
a11y_bus true 2>>"$RAW/startup.err" || { a11y_bus=0; log "no accessibility bus: the start-up with it is left out"; }
if [ "$a11y_bus" = 1 ]; then
    log "start-up with the accessibility bus on: $ROUNDS rounds (and one not counted)"
    a11y_peers=(tockly bareqt)
    for ((round = 0; round <= ROUNDS; round++)); do
        for ((k = 0; k < ${#a11y_peers[@]}; k++)); do
            peer=${a11y_peers[(round + k) % ${#a11y_peers[@]}]}
            bin=$TOCKLY
            [ "$peer" = bareqt ] && bin=$BAREQT
            line=$("${A11Y[@]}" "$MAPPROBE" launch 1000 "$bin" 2>>"$RAW/startup.err") ||
                line="map_ms=nan wm_map_ms=nan rss_kb=nan"
            [ "$round" -gt 0 ] && echo "${peer}_a11y $round $line" >>"$RAW/startup.txt"
            sleep 0.2
        done
    done
    a11y_bus false
fi

# --- 1b. Start-up work, counted: instructions to the first map request ------------------
# Wall-clock times on a shared machine are noisy; instruction counts (callgrind, every thread
# of the process, from exec to the first xcb_map_window call) repeat to a few in a thousand.
log "start-up: instructions to the first map request (callgrind)"
counted=(tockly bareqt)
# The bare window again, in the main window's three faces of the font files the program
# registers (platform/fonts/FontFilesUnix.cpp): the floor for that window's text alone.
FONT_FILES=()
for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
    [ -f "$f" ] && FONT_FILES+=("$f")
done
[ ${#FONT_FILES[@]} -gt 0 ] && counted+=(bareqt_fonts)
[ "$a11y_bus" = 1 ] && counted+=(tockly_a11y bareqt_a11y)
for peer in "${counted[@]}"; do
    bin=("$TOCKLY")
    [ "${peer%_a11y}" = bareqt ] && bin=("$BAREQT")
    [ "$peer" = bareqt_fonts ] && bin=("$BAREQT" "${FONT_FILES[@]}")
    how=()
    if [ "$peer" != "${peer%_a11y}" ]; then
        how=("${A11Y[@]}")
        a11y_bus true
    fi
    "${how[@]}" valgrind --tool=callgrind --dump-before=xcb_map_window \
        --callgrind-out-file="$RAW/callgrind.$peer.%p" "${bin[@]}" >"$RAW/callgrind.$peer.log" 2>&1 &
    pid=$!
    e2e_until 600 sh -c "ls '$RAW'/callgrind.$peer.*.1" || log "callgrind: no map request from $peer"
    kill "$pid" 2>/dev/null || true
    sleep 1
    kill -9 "$pid" 2>/dev/null || true
    echo "$peer $(cat "$RAW"/callgrind.$peer.*.1 2>/dev/null | sed -n 's/^summary: //p' | head -n1)" >>"$RAW/instructions.txt"
    # Where they went: each function's own instructions, summed by the file it lives in
    # (functions inlined from headers have no file of their own: the loader's, the C
    # library's, or the program's).
    for dump in "$RAW"/callgrind.$peer.*.1; do
        [ -f "$dump" ] || continue
        callgrind_annotate --auto=no --threshold=100 "$dump" 2>/dev/null | awk -v peer="$peer" '
            /^ *[0-9,]+ \([ 0-9.]+%\)  / && !/PROGRAM TOTALS/ {
                n = $1; gsub(",", "", n); rest = $0; sub(/^[^)]*\)  /, "", rest)
                if (match(rest, /\[[^]]*\]$/)) f = substr(rest, RSTART + 1, RLENGTH - 2)
                else if (rest ~ /^\.\/elf\//) f = "ld-linux-x86-64.so"
                else if (rest ~ /^\.\//) f = "libc.so"
                else f = "inlined"
                sum[f] += n }
            END { for (f in sum) print peer, sum[f], f }' >>"$RAW/instructions_by_file.txt"
    done
done
[ "$a11y_bus" = 1 ] && a11y_bus false

# --- 3. Idle cost ----------------------------------------------------------------------
log "idle: ${IDLE_S}s with a reminder planned and without"
e2e_start
planned_pid=$PROGRAM_PID
# An hour ago: accepted, and not due before tomorrow.
e2e_plan_reminder "$(date -d '-1 hour' +%H:%M:%S)" "Idle benchmark"
xdotool mousemove 1200 780
e2e_start
idle_pid=$PROGRAM_PID
xdotool mousemove 1200 780
sleep 2 # let both settle
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
runs() { # "tid comm runs" for every thread
    local t
    for t in /proc/"$1"/task/*; do
        echo "${t##*/} $(tr ' ' '_' <"$t/comm") $(cut -d' ' -f3 "$t/schedstat")"
    done
}
runs "$planned_pid" >"$RAW/runs_planned_0.txt"
runs "$idle_pid" >"$RAW/runs_idle_0.txt"
c0p=$(cpu_ticks "$planned_pid") c0i=$(cpu_ticks "$idle_pid")
# A wake-up is a poll that sleeps: the event loop's polls with a timeout; the zero-timeout
# polls after each wake-up and libxcb's infinite polls for writing are not counted.
perf stat --per-thread -x, -e syscalls:sys_enter_poll --filter 'timeout_msecs > 0 && timeout_msecs < 86400000' \
    -p "$planned_pid,$idle_pid" -o "$RAW/idle_perf.csv" -- sleep "$IDLE_S" 2>>"$RAW/idle.err" ||
    echo "perf failed" >>"$RAW/idle.err"
c1p=$(cpu_ticks "$planned_pid") c1i=$(cpu_ticks "$idle_pid")
runs "$planned_pid" >"$RAW/runs_planned_1.txt"
runs "$idle_pid" >"$RAW/runs_idle_1.txt"
{
    echo "planned $planned_pid $((c1p - c0p)) $(getconf CLK_TCK) $IDLE_S"
    echo "idle $idle_pid $((c1i - c0i)) $(getconf CLK_TCK) $IDLE_S"
} >"$RAW/idle.txt"
kill "$planned_pid" "$idle_pid"
sleep 0.5

# --- 4. Firing precision --------------------------------------------------------------
log "precision: $FIRINGS reminders"
e2e_start
"$MAPPROBE" watch "$PROGRAM_PID" >"$RAW/maps.txt" 2>>"$RAW/precision.err" &
E2E_PIDS+=($!)
"$CHIMEPROBE" nullsink.monitor >"$RAW/onsets.txt" 2>>"$RAW/precision.err" &
E2E_PIDS+=($!)
e2e_until 50 grep -q recording "$RAW/precision.err" || log "the sound probe did not start"
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
echo "before $(rss "$PROGRAM_PID")" >"$RAW/precision_rss.txt"
overlay_after() { # the first full-screen map at or after $1
    awk -v t="$1" '$1 >= t && $2 >= 1280 && $3 >= 800 { print; exit }' "$RAW/maps.txt" | grep -q .
}
# fire FILE: FIRINGS reminders, one after another, each planned 3 s ahead and answered;
# "number planned-second start-pressed" of each to FILE.
fire() {
    local i planned clicked box
    for ((i = 0; i < FIRINGS; i++)); do
        # Start is pressed at a spread of fractions of a second, so that Timer1's phase
        # against the clock's seconds is sampled evenly rather than by chance.
        python3 -c "import time; f = (time.time() + 1.2) % 1; time.sleep(1.2 + (($i * 0.05) - f) % 1)"
        planned=$(($(date +%s) + 3))
        e2e_plan_reminder "$(date -d "@$planned" +%H:%M:%S)" "Reminder $i"
        clicked=$(date +%s.%N)
        echo "$i $planned $clicked" >>"$1"
        e2e_until 60 overlay_after "$((planned - 1))" || log "reminder $i: no overlay"
        # The box is drawn inside the overlay, which takes its keys.
        e2e_until 30 e2e_notification || log "reminder $i: no box"
        box=$(e2e_notification) || true
        [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return
        e2e_until 30 e2e_no_overlay || log "reminder $i: the overlay stayed up"
        if [ "$1" = "$RAW/precision.txt" ]; then
            echo "$i $(rss "$PROGRAM_PID")" >>"$RAW/precision_rss.txt"
        fi
    done
}
fire "$RAW/precision.txt"
sleep 3 # the last chime, and its stream let go
echo "after $(rss "$PROGRAM_PID")" >>"$RAW/precision_rss.txt"
# 4a. The same on a busy machine: a busy loop on every core, at the program's priority.
log "precision on a busy machine: $FIRINGS reminders"
hogs=()
for ((i = 0; i < $(nproc); i++)); do
    bash -c 'while :; do :; done' &
    hogs+=($!)
    E2E_PIDS+=($!)
done
fire "$RAW/precision_busy.txt"
kill "${hogs[@]}"
kill "$PROGRAM_PID"

# --- 2. Memory over plan-fire-acknowledge cycles (last on the desktop: the many short
# sound streams of the cycles are kept away from the precision run) ----------------------
log "memory: $CYCLES cycles"
# With the chime, the box answered 50 ms after it comes up (a human's pace or faster);
# and without the chime, answered at once (the windows alone, as fast as they go).
for variant in "sound 50" "silent 0"; do
    set -- $variant
    /usr/bin/time -f %e -o "$RAW/cycles_time_$1.txt" "$CYCLER" "$CYCLES" "$EVERY" "$1" "$2" \
        >"$RAW/cycles_$1.txt" 2>"$RAW/cycles_$1.err" || true
done

# --- 6. Typing into a long text -----------------------------------------------------------
# The main window on the desktop with 1 000 000 characters in its text box (Qt's line edit):
# state changes, what a screen reader asks, and keys typed, each followed by a repaint; a
# few rounds, as each of them takes long. For information: no goal rests on it.
log "text box: a megabyte of text"
"$TEXTBOX" 1000000 3 >"$RAW/textbox.txt" 2>"$RAW/textbox.err" || echo "failed" >>"$RAW/textbox.err"

# The desktop is no longer needed.
e2e_cleanup
trap - EXIT

# --- 5. Build from a clean tree (last, once nothing else of ours runs) -----------------
if [ "${BENCH_NO_CLEAN_BUILD:-0}" != 1 ]; then
CLEAN="$(mktemp -d /tmp/tockly-bench-clean.XXXXXX)"
log "clean build of the program in $CLEAN"
# A clean build: no compiler cache serves it.
configure_s=$( { /usr/bin/time -f %e env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
    cmake -S "$ROOT" -B "$CLEAN" -DTOCKLY_BENCH=OFF >/dev/null; } 2>&1 | tail -n1)
read -r build_s build_cpu_s < <( { /usr/bin/time -f "%e %U %S" cmake --build "$CLEAN" -j2 --target tockly >/dev/null; } 2>&1 |
    tail -n1 | awk '{print $1, $2 + $3}')
strip -o "$RAW/tockly.stripped" "$CLEAN/bin/tockly"
read -r text data bss _ <<<"$(size "$CLEAN/bin/tockly" | tail -n1)"
echo "configure_s=$configure_s build_s=$build_s build_cpu_s=$build_cpu_s bytes=$(stat -c %s "$CLEAN/bin/tockly")" \
    "stripped=$(stat -c %s "$RAW/tockly.stripped") text=$text data=$data bss=$bss" >"$RAW/build.txt"
rm -rf "$CLEAN" "$RAW/tockly.stripped"
fi


echo "load_after=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$RAW/machine.txt"
log "writing $OUT"
python3 "$BENCH_DIR/report.py" "$RAW" "$OUT"
log "done"
