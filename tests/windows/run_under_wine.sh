#!/bin/sh
# run_under_wine.sh PREFIX PROGRAM.exe [ARGUMENTS]: runs a Windows program under Wine in
# a private prefix (made on the first run and kept) and passes on its exit code. Used by
# CTest as the emulator of every cross-built test.
set -eu
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made; nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Offscreen: the tests open nothing on a display.
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
mkdir -p "$WINEPREFIX"
case "$(basename "$1")" in
tst_*.exe)
    # Offscreen, named on the command line: Wine does not hand QT_QPA_PLATFORM on. Qt's
    # test log goes to the Windows debugger, not to stdout, when the program has no
    # Windows console (as under Wine with a pipe): written to a file, then shown.
    log=$(mktemp)
    rc=0
    "$wine" "$@" -platform offscreen -o "$log,txt" || rc=$?
    cat "$log"
    rm -f "$log"
    exit "$rc"
    ;;
esac
exec "$wine" "$@"
