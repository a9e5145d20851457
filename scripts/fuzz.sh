#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each one for a bounded
# time, starting from the checked-in seeds in fuzz/corpus/. A crash, a leak, a
# sanitizer report, a failed check or a run past its time makes this script
# fail; the input that did it is left in build-fuzz/artifacts/, and
# build-fuzz/fuzz/<target>_fuzz <that file> runs it again.
#
#   ZELVORA_FUZZ_SECONDS  time per target (default 60)
#   ZELVORA_FUZZ_TARGETS  which targets (default: all three)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_TEST_PACKAGES[@]}"

seconds=${ZELVORA_FUZZ_SECONDS:-60}
targets=${ZELVORA_FUZZ_TARGETS:-"delimited_import network_import whole_run"}
build="$repo/build-fuzz"

cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVORA_FUZZ=ON -DZELVORA_TESTS=OFF -DZELVORA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

mkdir -p "$build/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# The targets run side by side, each with its own log; a whole run that
# overstays its time by a minute is killed and counts as a failure.
declare -A pids
for t in $targets; do
  work="$build/corpus/$t"  # new inputs go here, the checked-in seeds stay as they are
  mkdir -p "$work"
  timeout -k 10 $((seconds + 60)) \
    "$build/fuzz/${t}_fuzz" "$work" "$repo/fuzz/corpus/$t" \
    -dict="$repo/fuzz/zelvora.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    >"$build/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in $targets; do
  if wait "${pids[$t]}"; then
    echo "fuzz $t: passed ($(grep -E '^stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') inputs in ${seconds}s)"
  else
    status=$?
    echo "fuzz $t: FAILED (status $status); log follows" >&2
    tail -n 80 "$build/$t.log" >&2
    failed=1
  fi
done
exit $failed
