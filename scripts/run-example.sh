#!/usr/bin/env bash
# Builds zelvora and runs it on the shipped example in a fresh scratch folder,
# so the repository stays clean. The outputs are left in that folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_BUILD_PACKAGES[@]}"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release -DZELVORA_TESTS=OFF >/dev/null
cmake --build "$repo/build" -j"$(nproc)" --target zelvora >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelvora-example-XXXXXX")
cp "$repo/examples/cities.net" "$repo/examples/cities.txt" "$scratch/"
cd "$scratch"
echo "Running zelvora in $scratch (answer: cities.net, cities.txt, Y)"
if [ -t 0 ]; then
  "$repo/build/zelvora"
else
  printf 'cities.net\ncities.txt\nY' | "$repo/build/zelvora" >/dev/null
fi
echo "Outputs in $scratch:"
ls -l "$scratch"
