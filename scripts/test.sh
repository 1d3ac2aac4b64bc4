#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/deps.sh"

install_missing $BUILD_PACKAGES $RUN_PACKAGES $TEST_PACKAGES
generate_missing_locales $TEST_LOCALES
build_program
cd "$ROOT/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE e2e
# The end-to-end tests drive a real desktop on a machine shared with other work: one that
# fails is run once more. A fault that shows every time still fails the run; one seen
# once stays in the log, to be looked into.
ctest --output-on-failure --timeout 600 -L e2e -LE e2e_wm --repeat until-pass:2
ctest --output-on-failure --timeout 600 -L e2e_wm -j 2 --repeat until-pass:2
# The unit and widget tests again under the address and undefined-behaviour sanitizers,
# in a Release build made as a packager makes it.
bash "$ROOT/scripts/sanitize.sh"

# The Windows program and its tests, cross-built (the toolkit is built first where none is
# cached yet) and run under Wine in a private prefix made anew for this run.
bash "$ROOT/scripts/windows.sh"
cd "$ROOT/build-windows"
echo "Making the Wine prefix for the Windows tests"
sh "$ROOT/tests/windows/make_prefix.sh" "$ROOT/build-windows/wineprefix"
ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE e2e
ctest --output-on-failure --timeout 600 -L e2e --repeat until-pass:2
