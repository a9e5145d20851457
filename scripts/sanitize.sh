#!/usr/bin/env bash
# Builds zelvora and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs every test once. The
# program the end-to-end tests start is the sanitized build too, so a report
# from it shows on its standard error and fails the test that ran it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_TEST_PACKAGES[@]}"
build="$repo/build-sanitize"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVORA_SANITIZE=ON -DZELVORA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
