#!/bin/bash
# The find-all list's search on a generated book of Russian prose (500 MB
# by default): the time from the start of its thread to the first batch of
# matches and to the end, for letter runs from common to absent. Not a
# test: times vary.
#
#   bench/find_all.sh [MEGABYTES]
#
# The book is written to build/find_all/ and deleted afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
megabytes=${1:-500}

tools/build.sh bench >/dev/null
bench=build/bench/bench/zorva_find_all_bench
make_book=build/bench/bench/zorva_make_book
work="$root/build/find_all"
mkdir -p "$work"
book="$work/book-$megabytes.txt"
trap 'rm -f "$book"' EXIT
"$make_book" "$book" "$megabytes"
cat "$book" >/dev/null

# From common to rare letter runs; the generated prose has no ъ.
queries=()
for q in "но" "тон" "сотен" "нотариус" "съел"; do
    queries+=("$(printf '%s' "$q" | iconv -f UTF-8 -t CP1251)")
done
"$bench" "$book" "${queries[@]}"
