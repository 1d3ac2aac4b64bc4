#!/usr/bin/env bash
# Start-up of the Windows program under Wine beside a bare Qt window built with the same
# toolkit, on a private X desktop (Xvfb, openbox, tray host, compositor), interleaved
# round by round in one run; written to bench/wine-results.md. Measures and reports only.
#
#   bash bench/wine.sh               after scripts/windows.sh has built build-windows/
#   BENCH_ROUNDS=N bash bench/wine.sh
set -euo pipefail
BENCH_DIR="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$BENCH_DIR")"
ROUNDS="${BENCH_ROUNDS:-9}"
OUT="${BENCH_OUT:-$BENCH_DIR/wine-results.md}"
TOCKLY="$ROOT/build-windows/bin/tockly.exe"
BAREQT="$ROOT/build-windows/bin/tockly_bench_bareqt.exe"
[ -f "$TOCKLY" ] && [ -f "$BAREQT" ] || { echo "run scripts/windows.sh first" >&2; exit 1; }
log() { echo "[bench $(date -u +%H:%M:%S)] $*" >&2; }

# The window probe is a Linux program (X-Resource finds a Wine process's windows too).
HOST="$ROOT/build-bench"
cmake -S "$ROOT" -B "$HOST" -DTOCKLY_BENCH=ON >/dev/null
cmake --build "$HOST" -j2 --target tockly_bench_mapprobe >/dev/null
MAPPROBE="$HOST/bin/tockly_bench_mapprobe"
RAW="$ROOT/build-windows/bench-raw"
rm -rf "$RAW" && mkdir -p "$RAW"

source "$ROOT/tests/e2e/lib.sh" "$TOCKLY"
source "$ROOT/tests/e2e/wine/lib_wine.sh"
e2e_desktop tray compositor

log "start-up under Wine: $ROUNDS rounds (and one not counted)"
peers=(tockly bareqt)
for ((round = 0; round <= ROUNDS; round++)); do
    for ((k = 0; k < 2; k++)); do
        peer=${peers[(round + k) % 2]}
        exe=$TOCKLY
        [ "$peer" = bareqt ] && exe=$BAREQT
        line=$("$MAPPROBE" launch 1000 "$WINE" "$exe" 2>>"$RAW/startup.err") || line="map_ms=nan wm_map_ms=nan rss_kb=nan"
        [ "$round" -gt 0 ] && echo "$peer $round $line" >>"$RAW/startup.txt"
        sleep 0.5
    done
done

python3 - "$RAW/startup.txt" "$OUT" "$ROUNDS" "$(cut -d' ' -f1-3 /proc/loadavg)" \
    "$(du -b "$TOCKLY" | cut -f1)" "$(du -b "$BAREQT" | cut -f1)" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    peer, _, *fields = line.split()
    values = dict(f.split('=') for f in fields)
    rows.setdefault(peer, []).append(values)
def median(peer, key):
    xs = [float(r[key]) for r in rows.get(peer, []) if r[key] != 'nan']
    return statistics.median(xs) if xs else float('nan')
out = ['# Start-up under Wine', '',
       'tockly.exe against a bare Qt window (one label) built with the same static Qt for Windows, '
       'each started %s times with `wine64`, interleaved, in a warm prefix on Xvfb with openbox, '
       'trayer and picom (`bash bench/wine.sh`). Load at the end: %s.' % (sys.argv[3], sys.argv[4]), '',
       '| | tockly.exe | bare Qt window | ratio |', '|---|---|---|---|']
for key, what in (('map_ms', 'first window mapped, ms'), ('wm_map_ms', 'on the screen, ms'), ('rss_kb', 'resident after 1 s, kB')):
    t, b = median('tockly', key), median('bareqt', key)
    out.append('| %s (median) | %.0f | %.0f | %.2f x |' % (what, t, b, t / b))
out.append('| file size, bytes | %s | %s | %.2f x |' % (sys.argv[5], sys.argv[6], int(sys.argv[5]) / int(sys.argv[6])))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
print('\n'.join(out))
PY
