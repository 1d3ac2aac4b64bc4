#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/deps.sh"

install_missing $BUILD_PACKAGES $RUN_PACKAGES $TEST_PACKAGES
generate_missing_locales $TEST_LOCALES
build_program
cd "$ROOT/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
# The unit and widget tests again under the address and undefined-behaviour sanitizers,
# in a Release build made as a packager makes it.
bash "$ROOT/scripts/sanitize.sh"
