#!/usr/bin/env bash
# Builds zelvora and runs every test; then runs them all again under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh), and
# each fuzz target for a bounded time (scripts/fuzz.sh), and the benchmark at
# its smallest size.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_TEST_PACKAGES[@]}"
step() { echo "== $1 (${SECONDS}s so far)"; }
step "build and tests"
cmake -S "$repo" -B "$repo/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build-test" -j"$(nproc)"
ctest --test-dir "$repo/build-test" --output-on-failure -j"$(nproc)" </dev/null
step "tests under the sanitizers"
bash "$repo/scripts/sanitize.sh"
step "fuzz targets"
bash "$repo/scripts/fuzz.sh"
step "benchmark, smallest size (shows it works; times are not asserted)"
bash "$repo/bench/run.sh" --smallest
step "done"
