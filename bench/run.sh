#!/usr/bin/env bash
# Measures zelvora on generated networks of three sizes and checks the result
# against its performance targets.
#
#   bash bench/run.sh              all three sizes
#   bash bench/run.sh --smallest   the first size only (a quick end-to-end check)
#
# Builds Release into build-bench/, then for each size generates a network and
# its coordinates file in a fresh scratch folder under ${TMPDIR:-/tmp}, runs
# zelvora there through a pipe (three times; the fastest counts, and the
# largest peak), and reports its wall time, peak resident set,
# the bytes its run leaves in the folder, and the I/O floor ratio: the wall time
# divided by the time `cat` takes to copy each of those files once (the
# fastest of three such passes). It also shows the run's user and system CPU
# time, and its file work alone: zelvora_io_only writes, reads, erases and
# renames files of the sizes the run left, in the order the run does, without
# parsing or formatting anything (the fastest of three passes), which is the
# least time any run of these phases can take on this machine. A size is
# skipped, with a message, when the scratch disk has too little room for it.
# Scratch folders are removed at the end.
#
# Exits non-zero when the build or generator fails, when zelvora fails, or
# when any of its output or work files is missing or empty. Missed targets are
# reported but do not change the exit status.
set -euo pipefail
export LC_ALL=C  # a '.' in $EPOCHREALTIME and in awk's numbers

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-bench"
zelvora="$build/zelvora"
generate="$build/bench/zelvora_generate"
measure="$build/bench/zelvora_measure"
io_only="$build/bench/zelvora_io_only"
seed=1

# Vertices and arcs of each size, smallest first.
sizes=("10000 100000" "100000 1000000" "1000000 10000000")
# Free scratch space needed per arc while a size runs: its inputs, the work
# tables, two copies of the map document during its final copy, the other
# outputs, and the largest file once more for the floor copy. About 20 GB for
# ten million arcs.
bytes_per_arc=2000
# Every file a run leaves behind besides its two inputs.
outputs=(citycoll.kml inp_gps.txt pajek.net temp.txt temp.dbf lines.dbf words.dbf geo.dbf vertices.dbf)

usage() {
  echo "usage: bash bench/run.sh [--smallest]"
}

case "${1:-}" in
  "") ;;
  --smallest) sizes=("${sizes[0]}") ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }

source "$repo/scripts/setup.sh"
zelvora_need_packages "${ZELVORA_BUILD_PACKAGES[@]}"

build_log=$(mktemp "${TMPDIR:-/tmp}/zelvora-bench-build-XXXXXX")
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELVORA_TESTS=OFF -DZELVORA_BENCH=ON &&
       cmake --build "$build" -j"$(nproc)" --target zelvora zelvora_generate zelvora_measure zelvora_io_only; } >"$build_log" 2>&1; then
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

# Results, one row per size that ran:
# V E wall_us rss_kib bytes floor_us user_us sys_us io_only_us.
results=()
skipped=()

for size in "${sizes[@]}"; do
  read -r v e <<<"$size"
  need_kib=$(( e * bytes_per_arc / 1024 ))
  have_kib=$(free_kib "$scratch_root")
  if [ "$have_kib" -lt "$need_kib" ]; then
    echo "Skipping $v vertices, $e arcs: $(( have_kib / 1048576 )) GiB free in $scratch_root, about $(( need_kib / 1048576 + 1 )) GiB needed."
    skipped+=("$e")
    continue
  fi

  dir="$scratch_root/$v-$e"
  mkdir "$dir"
  echo "Generating $v vertices, $e arcs (seed $seed)..."
  t0=$(now_us)
  "$generate" "$v" "$e" "$seed" "$dir"
  t1=$(now_us)
  awk -v us=$(( t1 - t0 )) 'BEGIN { printf "  generated in %.2f s\n", us / 1e6 }'

  # The run, three times, each from a folder holding only its inputs; the
  # fastest counts, as for the floor below, since this machine's file
  # writes vary by a factor of two and more from one moment to the next.
  wall_us=0
  rss_kib=0
  for pass in 1 2 3; do
    echo "Running zelvora ($pass of 3)..."
    (cd "$dir" && rm -f "${outputs[@]}")
    report="$scratch_root/report"
    rm -f "$report"
    (cd "$dir" && printf 'bench.net\nbench.txt\nY' | "$measure" "$report" "$zelvora" >/dev/null) || true
    if [ ! -s "$report" ]; then
      echo "bench: zelvora could not be measured on $v vertices, $e arcs" >&2
      exit 1
    fi
    read -r pass_wall_us pass_rss_kib status pass_user_us pass_sys_us <"$report"
    if [ "$status" -ne 0 ]; then
      echo "bench: zelvora failed with status $status on $v vertices, $e arcs" >&2
      exit 1
    fi
    awk -v us="$pass_wall_us" 'BEGIN { printf "  ran in %.2f s\n", us / 1e6 }'
    if [ "$pass" -eq 1 ] || [ "$pass_wall_us" -lt "$wall_us" ]; then
      wall_us=$pass_wall_us
      user_us=$pass_user_us
      sys_us=$pass_sys_us
    fi
    if [ "$pass_rss_kib" -gt "$rss_kib" ]; then rss_kib=$pass_rss_kib; fi
  done
  missing=()
  for f in "${outputs[@]}"; do
    [ -s "$dir/$f" ] || missing+=("$f")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "bench: zelvora left no (or an empty) ${missing[*]} on $v vertices, $e arcs" >&2
    exit 1
  fi

  # The I/O floor: copy each file the run left, timing only the copies. A
  # single pass is at the mercy of whatever else the machine does, so the
  # floor is the fastest of three passes.
  bytes=0
  for f in "${outputs[@]}"; do
    bytes=$(( bytes + $(stat -c %s "$dir/$f") ))
  done
  floor_us=0
  for pass in 1 2 3; do
    pass_us=0
    for f in "${outputs[@]}"; do
      t0=$(now_us)
      cat "$dir/$f" >"$dir/$f.copy"
      t1=$(now_us)
      pass_us=$(( pass_us + t1 - t0 ))
      rm -f "$dir/$f.copy"
    done
    if [ "$pass" -eq 1 ] || [ "$pass_us" -lt "$floor_us" ]; then floor_us=$pass_us; fi
  done
  # The file work alone, last, as it replaces the run's files with its own.
  io_only_us=0
  for pass in 1 2 3; do
    pass_us=$("$io_only" "$dir" bench.net bench.txt)
    if [ "$pass" -eq 1 ] || [ "$pass_us" -lt "$io_only_us" ]; then io_only_us=$pass_us; fi
  done

  results+=("$v $e $wall_us $rss_kib $bytes $floor_us $user_us $sys_us $io_only_us")
  rm -rf "$dir"
done

echo
printf '%s\n' "${results[@]}" | awk '
  BEGIN {
    printf "%9s %10s %8s %8s %8s %13s %15s %8s %12s %10s %11s %15s\n",
      "V", "E", "wall s", "user s", "sys s", "peak RSS MiB", "bytes written", "floor s", "floor ratio",
      "us/arc", "I/O-only s", "I/O-only ratio"
  }
  NF == 9 {
    # %.0f rather than %d: some awks print integers through a 32-bit int.
    printf "%9.0f %10.0f %8.2f %8.2f %8.2f %13.1f %15.0f %8.2f %12.2f %10.3f %11.2f %15.2f\n",
      $1, $2, $3 / 1e6, $7 / 1e6, $8 / 1e6, $4 / 1024, $5, $6 / 1e6, ($6 > 0 ? $3 / $6 : 0),
      ($2 > 0 ? $3 / $2 : 0), $9 / 1e6, ($6 > 0 ? $9 / $6 : 0)
  }'

# The targets, from the rows above.
printf '%s\n' "${results[@]}" | awk -v sizes_run="${#results[@]}" -v sizes_total="${#sizes[@]}" '
  NF == 9 {
    rss_max = ($4 > rss_max ? $4 : rss_max)
    floor_ratio[$2] = ($6 > 0 ? $3 / $6 : 0)
    io_only_ratio[$2] = ($6 > 0 ? $9 / $6 : 0)
    per_arc[$2] = ($2 > 0 ? $3 / $2 : 0)
    io_only_per_arc[$2] = ($2 > 0 ? $9 / $2 : 0)
  }
  function verdict(ok) { return ok ? "met" : "NOT met" }
  END {
    print ""
    print "Targets:"
    if (1000000 in floor_ratio)
      printf "  floor ratio at 1,000,000 arcs <= 3.0: %.2f, %s (the file work alone: %.2f)\n", floor_ratio[1000000],
        verdict(floor_ratio[1000000] <= 3.0), io_only_ratio[1000000]
    else
      print "  floor ratio at 1,000,000 arcs <= 3.0: skipped"
    if (sizes_run > 0)
      printf "  peak RSS < 64 MiB at every size: %.1f MiB at most (%d of %d sizes run), %s\n",
        rss_max / 1024, sizes_run, sizes_total, verdict(rss_max < 64 * 1024)
    else
      print "  peak RSS < 64 MiB at every size: skipped"
    if ((10000000 in per_arc) && (100000 in per_arc) && per_arc[100000] > 0)
      printf "  time per arc at 10,000,000 arcs <= 1.3 x that at 100,000 arcs: %.2f x, %s (the file work alone: %.2f x)\n",
        per_arc[10000000] / per_arc[100000], verdict(per_arc[10000000] <= 1.3 * per_arc[100000]),
        io_only_per_arc[10000000] / per_arc[100000]
    else
      print "  time per arc at 10,000,000 arcs <= 1.3 x that at 100,000 arcs: skipped"
  }'
