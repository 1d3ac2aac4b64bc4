#!/bin/sh
# make_prefix.sh PREFIX: makes a private Wine prefix for the Windows tests, as a Windows
# installation would be: with Wine's own Windows fonts (Tahoma among them) in its Fonts
# folder. Debian's wine64, started without the wine wrapper, looks for them in a folder
# that does not exist and would leave programs without Tahoma.
set -eu
prefix=$1
rm -rf "$prefix"
sh "$(dirname "$0")/run_under_wine.sh" "$prefix" wineboot -i >/dev/null 2>&1
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp /usr/share/wine/fonts/* "$fonts/"
# The prefix is written out before the tests start.
WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w
