#!/usr/bin/env bash
# Builds zelvora and runs every test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_TEST_PACKAGES[@]}"
cmake -S "$repo" -B "$repo/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build-test" -j"$(nproc)"
ctest --test-dir "$repo/build-test" --output-on-failure -j"$(nproc)" </dev/null
