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

# The program clears the screen for its page, so the line that names the
# answers is gone by the time its form asks for them. Once the form waits for
# keys (the program has put the terminal out of line mode, "-icanon"), the
# answers are written on the 20th row, left blank between the page and the
# form, and the cursor is put back where the form keeps it. The program's own
# output is unchanged; its next clear takes the row away. Only a window of 24
# rows or more has that row free. The program draws a screen only when its
# output is a terminal and TERM is set and not "dumb"; elsewhere nothing is
# cleared and the line stays in sight.
show_answers_at_form() {
  local hint="For this example, type:  cities.net (Enter)   cities.txt (Enter)   Y"
  local rows cols tries
  read -r rows cols < <(stty size 2>/dev/null || echo "0 0")
  [ "$rows" -ge 24 ] && [ "$cols" -ge 2 ] || return 0
  for ((tries = 0; tries < 300; tries++)); do  # 30 s; the run's end also ends it
    if [[ $(stty -a 2>/dev/null) == *-icanon* ]]; then
      sleep 0.3  # the mode changes just before the form is drawn: let it finish
      printf '\0337\033[20;2H\033[1m%s\033[0m\0338' "${hint:0:cols-2}"
      return 0
    fi
    sleep 0.1
  done
}

echo "Running zelvora in $scratch (answer: cities.net, cities.txt, Y)"
if [ -t 0 ]; then
  if [ -t 1 ] && [ -n "${TERM:-}" ] && [ "$TERM" != dumb ]; then
    show_answers_at_form 0<&0 &  # the terminal as its input, not /dev/null
    hint_job=$!
    trap 'kill "$hint_job" 2>/dev/null || true' EXIT
  fi
  "$repo/build/zelvora"
else
  printf 'cities.net\ncities.txt\nY' | "$repo/build/zelvora" >/dev/null
fi
echo "Outputs in $scratch:"
ls -l "$scratch"
