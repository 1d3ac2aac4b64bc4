#!/usr/bin/env bash
# Installs what is missing, gets the Qt for Windows (built once and cached, see
# scripts/windows/toolkit.sh) and cross-builds build-windows/bin/tockly.exe with
# mingw-w64, together with the Windows tests, and its installer, build-windows/Tockly-<version>.msi.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/deps.sh"
source "$ROOT/scripts/windows/toolkit.sh"

install_missing $BUILD_PACKAGES $WINDOWS_PACKAGES
windows_toolkit

# The asset generators run on this machine: built with its own Qt.
HOST="$ROOT/build-windows/host"
cmake -S "$ROOT" -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKLY_BENCH=OFF >/dev/null
cmake --build "$HOST" --target tockly_gen_images tockly_gen_chime

"$TOCKLY_QT_WINDOWS/bin/qt-cmake" -S "$ROOT" -B "$ROOT/build-windows" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DTOCKLY_WERROR=ON -DTOCKLY_BENCH=ON \
    -DTOCKLY_HOST_GENERATORS="$HOST/resources" >/dev/null
cmake --build "$ROOT/build-windows" -j "$(nproc)"
echo "Windows program: build-windows/bin/tockly.exe ($(du -h "$ROOT/build-windows/bin/tockly.exe" | cut -f1))"
for msi in "$ROOT"/build-windows/Tockly-*.msi; do
    echo "Windows installer: build-windows/$(basename "$msi") ($(du -h "$msi" | cut -f1))"
done
