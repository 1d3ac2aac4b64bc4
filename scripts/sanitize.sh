#!/usr/bin/env bash
# The unit and widget tests built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in build-sanitize/ and run there: a leak, a memory error or
# undefined behaviour fails the run. scripts/test.sh runs this after the main tests.
#
# The same build is the check that the program builds as a packager builds it: a Release
# configuration (-O3) with warnings left as warnings, every target of a default build but
# the Windows tests, which are cross-built and not ours to sanitize (the main build builds
# them). The sanitizers add checks to the code, not sources or targets, so one build
# serves both and costs one compile of the tree rather than two.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOCKLY_WERROR=OFF -DTOCKLY_WINDOWS_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

# Any finding ends the test with an error; leaks are reported as the test exits.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
ctest -L unit --output-on-failure --timeout 600 -j "$(nproc)"
