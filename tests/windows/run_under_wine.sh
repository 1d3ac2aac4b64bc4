#!/bin/sh
# run_under_wine.sh WINE64 PROGRAM.exe PREFIX: runs a Windows test program under Wine
# with a private prefix (made on the first run and kept) and passes on its exit code.
set -eu
wine=$1
program=$2
export WINEPREFIX="$3"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made; nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
exec "$wine" "$program"
