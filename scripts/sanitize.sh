#!/usr/bin/env bash
# The unit and widget tests built in Release (-O3) with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer, in build-sanitize/, and run there: any finding fails.
# Run by hand for now (bash scripts/sanitize.sh); scripts/test.sh takes it in once it has
# passed a full run. No benchmarks, end-to-end or Windows tests; the sanitizers' own extra
# warnings at -O3 are not made errors here.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOCKLY_WERROR=OFF -DTOCKLY_BENCH=OFF \
    -DTOCKLY_WINDOWS_TESTS=OFF -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
ctest -L unit --output-on-failure --timeout 600 -j "$(nproc)"
