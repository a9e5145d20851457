#!/usr/bin/env bash
# Measures zelvora on generated networks of three sizes and checks the result
# against its performance targets.
#
#   bash bench/run.sh              all three sizes
#   bash bench/run.sh --smallest   the first size only (a quick end-to-end check)
#   bash bench/run.sh --geo-edge   1.0 to 1.6 million places in steps of 0.1
#                                  million, 200,000 arcs each, answer N: across
#                                  the size where the run stops holding `geo`
#                                  in memory, for the peak memory there
#
# Builds Release into build-bench/, then for each size generates a network and
# its coordinates file in a fresh scratch folder under ${TMPDIR:-/tmp} and
# measures, in three rounds, the run and its I/O floor one after the other:
#
#   run    zelvora in that folder, its input answered through a pipe and its
#          console output sent to /dev/null: wall time, user and system CPU
#          time, peak resident set.
#   floor  `cat` copying each file the run left once, all copies made before
#          any is removed: the time the run's bytes take to be read and
#          written once on this machine.
#
# Each round first removes what the round before left (the run's files and
# the floor's copies), so the run and the floor write into the same memory:
# in the first round into page cache the machine has not used for a while
# ("cold"), in the later ones into memory just freed ("warm"). On this virtual
# machine the two differ several times over for large files, so both are
# shown: the cold figures are the first round's, the warm ones the fastest of
# the later rounds. The floor ratio is run time over floor time, in one state.
#
# Last, zelvora_phases runs the same run once more (warm), timing each of its
# phases; the files it leaves must be the sizes zelvora's were.
#
# A size is skipped, with a message, when the scratch disk has too little room
# for it. Scratch folders are removed at the end. Exits non-zero when the
# build or generator fails, when zelvora fails, or when any of its output or
# work files is missing or empty. Missed targets are reported but do not
# change the exit status.
set -euo pipefail
export LC_ALL=C  # a '.' in $EPOCHREALTIME and in awk's numbers

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-bench"
zelvora="$build/zelvora"
generate="$build/bench/zelvora_generate"
measure="$build/bench/zelvora_measure"
phases="$build/bench/zelvora_phases"
seed=1
rounds=3

# Vertices and arcs of each size, smallest first, and the form's third answer.
sizes=("10000 100000" "100000 1000000" "1000000 10000000")
answer=Y
# Free scratch space needed per arc while a size runs: its inputs, the run's
# files and the floor's copy of each. About 30 GB for ten million arcs.
bytes_per_arc=3000
# Every file a run leaves behind besides its two inputs.
outputs=(citycoll.kml inp_gps.txt pajek.net temp.txt temp.dbf lines.dbf words.dbf geo.dbf vertices.dbf)

usage() {
  echo "usage: bash bench/run.sh [--smallest | --geo-edge]"
}

case "${1:-}" in
  "") ;;
  --smallest) sizes=("${sizes[0]}") ;;
  --geo-edge)
    sizes=()
    for places in 1000000 1100000 1200000 1300000 1400000 1500000 1600000; do sizes+=("$places 200000"); done
    answer=N
    ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }

source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_BUILD_PACKAGES[@]}"

build_log=$(mktemp "${TMPDIR:-/tmp}/zelvora-bench-build-XXXXXX")
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELVORA_TESTS=OFF -DZELVORA_BENCH=ON &&
       cmake --build "$build" -j"$(nproc)" --target zelvora zelvora_generate zelvora_measure zelvora_phases; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  echo "bench: the build failed" >&2
  exit 1
fi
rm -f "$build_log"

scratch_root=$(mktemp -d "${TMPDIR:-/tmp}/zelvora-bench-XXXXXX")
trap 'rm -rf "$scratch_root"' EXIT

# Free KiB in the scratch folder's file system.
free_kib() {
  df -Pk "$1" | awk 'NR == 2 { print $4 }'
}

# Wall clock in microseconds.
now_us() {
  local t=$EPOCHREALTIME
  echo $(( 10#${t/./} ))
}

seconds() {
  awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e6 }'
}

# Results, one row per size that ran:
# V E bytes cold_run_us cold_floor_us warm_run_us warm_floor_us warm_user_us warm_sys_us rss_kib
results=()
# Per-phase rows: V E phase wall_us user_us sys_us
phase_rows=()

for size in "${sizes[@]}"; do
  read -r v e <<<"$size"
  need_kib=$(( e * bytes_per_arc / 1024 ))
  have_kib=$(free_kib "$scratch_root")
  if [ "$have_kib" -lt "$need_kib" ]; then
    echo "Skipping $v vertices, $e arcs: $(( have_kib / 1048576 )) GiB free in $scratch_root, about $(( need_kib / 1048576 + 1 )) GiB needed."
    continue
  fi

  dir="$scratch_root/$v-$e"
  mkdir "$dir"
  echo "Generating $v vertices, $e arcs (seed $seed)..."
  t0=$(now_us)
  "$generate" "$v" "$e" "$seed" "$dir"
  t1=$(now_us)
  echo "  generated in $(seconds $(( t1 - t0 ))) s"

  rss_kib=0
  warm_run_us=0
  warm_floor_us=0
  for round in $(seq "$rounds"); do
    (cd "$dir" && rm -f "${outputs[@]}" ./*.copy)

    report="$scratch_root/report"
    rm -f "$report"
    (cd "$dir" && printf 'bench.net\nbench.txt\n%s' "$answer" | "$measure" "$report" "$zelvora" >/dev/null) || true
    if [ ! -s "$report" ]; then
      echo "bench: zelvora could not be measured on $v vertices, $e arcs" >&2
      exit 1
    fi
    read -r run_us pass_rss_kib status user_us sys_us <"$report"
    if [ "$status" -ne 0 ]; then
      echo "bench: zelvora failed with status $status on $v vertices, $e arcs" >&2
      exit 1
    fi
    missing=()
    for f in "${outputs[@]}"; do
      [ -s "$dir/$f" ] || missing+=("$f")
    done
    if [ ${#missing[@]} -ne 0 ]; then
      echo "bench: zelvora left no (or an empty) ${missing[*]} on $v vertices, $e arcs" >&2
      exit 1
    fi
    if [ "$pass_rss_kib" -gt "$rss_kib" ]; then rss_kib=$pass_rss_kib; fi

    floor_us=0
    for f in "${outputs[@]}"; do
      t0=$(now_us)
      cat "$dir/$f" >"$dir/$f.copy"
      t1=$(now_us)
      floor_us=$(( floor_us + t1 - t0 ))
    done
    state=warm
    [ "$round" -eq 1 ] && state=cold
    echo "  round $round ($state): run $(seconds "$run_us") s, floor $(seconds "$floor_us") s"
    if [ "$round" -eq 1 ]; then
      cold_run_us=$run_us
      cold_floor_us=$floor_us
    else
      if [ "$warm_run_us" -eq 0 ] || [ "$run_us" -lt "$warm_run_us" ]; then
        warm_run_us=$run_us
        warm_user_us=$user_us
        warm_sys_us=$sys_us
      fi
      if [ "$warm_floor_us" -eq 0 ] || [ "$floor_us" -lt "$warm_floor_us" ]; then warm_floor_us=$floor_us; fi
    fi
  done
  bytes=0
  declare -A run_size=()
  for f in "${outputs[@]}"; do
    run_size[$f]=$(stat -c %s "$dir/$f")
    bytes=$(( bytes + run_size[$f] ))
  done

  # The phases, timed one by one, in a warm state like the rounds above.
  (cd "$dir" && rm -f "${outputs[@]}" ./*.copy)
  rm -f "$report"
  (cd "$dir" && printf 'bench.net\nbench.txt\n%s' "$answer" | "$phases" "$report" >/dev/null) || true
  if [ "$(grep -c -v '^peak ' "$report" 2>/dev/null)" != 7 ]; then
    echo "bench: zelvora_phases failed on $v vertices, $e arcs" >&2
    exit 1
  fi
  for f in "${outputs[@]}"; do
    if [ "$(stat -c %s "$dir/$f" 2>/dev/null || echo none)" != "${run_size[$f]}" ]; then
      echo "bench: zelvora_phases left another $f than zelvora" >&2
      exit 1
    fi
  done
  while read -r phase wall user sys; do
    if [ "$phase" = peak ]; then
      if [ "$wall" -gt "$rss_kib" ]; then rss_kib=$wall; fi
    else
      phase_rows+=("$v $e $phase $wall $user $sys")
    fi
  done <"$report"
  unset run_size

  results+=("$v $e $bytes $cold_run_us $cold_floor_us $warm_run_us $warm_floor_us $warm_user_us $warm_sys_us $rss_kib")
  rm -rf "$dir"
done

echo
printf '%s\n' "${results[@]}" | awk '
  BEGIN {
    printf "%9s %10s %9s | %-31s | %-31s | %7s %7s %9s\n", "", "", "", "cold (first round)", "warm (best later round)",
      "warm", "warm", "peak"
    printf "%9s %10s %9s | %7s %7s %6s %8s | %7s %7s %6s %8s | %7s %7s %9s\n", "V", "E", "MB", "run s", "floor s",
      "ratio", "us/arc", "run s", "floor s", "ratio", "us/arc", "user s", "sys s", "RSS MiB"
  }
  NF == 10 {
    printf "%9.0f %10.0f %9.0f | %7.2f %7.2f %6.2f %8.3f | %7.2f %7.2f %6.2f %8.3f | %7.2f %7.2f %9.1f\n",
      $1, $2, $3 / 1e6, $4 / 1e6, $5 / 1e6, ($5 > 0 ? $4 / $5 : 0), $4 / $2,
      $6 / 1e6, $7 / 1e6, ($7 > 0 ? $6 / $7 : 0), $6 / $2, $8 / 1e6, $9 / 1e6, $10 / 1024
  }'

echo
echo "Phases (zelvora_phases, warm), seconds:"
printf '%s\n' "${phase_rows[@]}" | awk '
  BEGIN { printf "%9s %10s  %-16s %8s %8s %8s\n", "V", "E", "phase", "wall", "user", "system" }
  NF == 6 {
    printf "%9.0f %10.0f  %-16s %8.3f %8.3f %8.3f\n", $1, $2, $3, $4 / 1e6, $5 / 1e6, $6 / 1e6
    size = $1 " " $2
    wall[size] += $4; user[size] += $5; sys[size] += $6
    if ($3 == "network-file")
      printf "%9.0f %10.0f  %-16s %8.3f %8.3f %8.3f\n", $1, $2, "whole run", wall[size] / 1e6, user[size] / 1e6, sys[size] / 1e6
  }'

# The targets, from the rows above.
printf '%s\n' "${results[@]}" | awk -v sizes_run="${#results[@]}" -v sizes_total="${#sizes[@]}" '
  NF == 10 {
    rss_max = ($10 > rss_max ? $10 : rss_max)
    cold_ratio[$2] = ($5 > 0 ? $4 / $5 : 0)
    warm_ratio[$2] = ($7 > 0 ? $6 / $7 : 0)
    cold_per_arc[$2] = $4 / $2
    warm_per_arc[$2] = $6 / $2
  }
  function verdict(ok) { return ok ? "met" : "NOT met" }
  END {
    print ""
    print "Targets:"
    if (1000000 in warm_ratio)
      printf "  floor ratio at 1,000,000 arcs <= 3.5: cold %.2f, %s; warm %.2f, %s\n",
        cold_ratio[1000000], verdict(cold_ratio[1000000] <= 3.5), warm_ratio[1000000], verdict(warm_ratio[1000000] <= 3.5)
    else
      print "  floor ratio at 1,000,000 arcs <= 3.5: skipped"
    if ((10000000 in warm_per_arc) && (100000 in warm_per_arc))
      printf "  time per arc at 10,000,000 arcs <= 1.5 x that at 100,000 arcs: cold %.2f x, %s; warm %.2f x, %s\n",
        cold_per_arc[10000000] / cold_per_arc[100000], verdict(cold_per_arc[10000000] <= 1.5 * cold_per_arc[100000]),
        warm_per_arc[10000000] / warm_per_arc[100000], verdict(warm_per_arc[10000000] <= 1.5 * warm_per_arc[100000])
    else
      print "  time per arc at 10,000,000 arcs <= 1.5 x that at 100,000 arcs: skipped"
    if (sizes_run > 0)
      printf "  peak RSS < 64 MiB at every size: %.1f MiB at most (%d of %d sizes run), %s\n",
        rss_max / 1024, sizes_run, sizes_total, verdict(rss_max < 64 * 1024)
    else
      print "  peak RSS < 64 MiB at every size: skipped"
  }'
