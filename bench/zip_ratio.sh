#!/bin/bash
# An archived book against unzip, natively: a generated Windows-1251 book of
# MEGABYTES (default 100) deflated at level 6 by zip, then the median of 5
# runs, side by side, of `unzip -p` of its entry into /dev/null and of
# `zorva-lines --width 785 --count` of the archive with all threads, each
# timed as a whole process with the archive in the cache. The goal is a
# ratio of at most 1.3. Needs zip and unzip. Not a test: times vary.
#
#   bench/zip_ratio.sh [MEGABYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mb=${1:-100}
runs=5
for tool in zip unzip; do
    command -v "$tool" >/dev/null || { echo "bench/zip_ratio.sh: needs $tool (apt-get install $tool)" >&2; exit 2; }
done

tools/build.sh bench >/dev/null
lines=build/bench/tools/zorva-lines
make_book=build/bench/bench/zorva_make_book
work="$root/build/zip-ratio"
mkdir -p "$work"
trap 'rm -f "$work"/book.txt "$work"/book.zip' EXIT
"$make_book" "$work/book.txt" "$mb"
(cd "$work" && rm -f book.zip && zip -q -6 book.zip book.txt)
rm -f "$work/book.txt"

. "$root/bench/timing.sh"

cat "$work/book.zip" >/dev/null
unzip -p "$work/book.zip" book.txt >/dev/null
"$lines" --width 785 --count "$work/book.zip" >/dev/null
unzip_times=() lines_times=()
for _ in $(seq "$runs"); do
    unzip_times+=("$(microseconds unzip -p "$work/book.zip" book.txt)")
    lines_times+=("$(microseconds "$lines" --width 785 --count "$work/book.zip")")
done
unzip_ms=$(median "${unzip_times[@]}")
lines_ms=$(median "${lines_times[@]}")
echo "cores: $(nproc); a ${mb} MB Windows-1251 book, $(stat -c %s "$work/book.zip") bytes deflated"
printf '%-10s %10s %12s %6s\n' book unzip_ms zorva_ms ratio
printf '%-10s %10s %12s %6s\n' "${mb}mb" "$unzip_ms" "$lines_ms" "$(awk -v a="$lines_ms" -v b="$unzip_ms" 'BEGIN {printf "%.2f", a / b}')"
