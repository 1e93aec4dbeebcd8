#!/bin/bash
# Bytes to line table against the floor, natively: for a generated book of
# each size in Windows-1251, DOS 866, KOI8-R and UTF-8, the median of 5 runs of
# `zorva-lines --width 785 --count` with all threads and with --threads 1,
# and of zorva_floor (map the file, fault its pages in, one copy of its
# bytes) on the Windows-1251 book, the three taken in turn in each round,
# each timed as a whole process with the files in the cache. Every book is
# compared with the floor of the Windows-1251 one. Then the peak resident
# memory of one run on one thread (GNU time's maximum resident set), beside
# the Windows-1251 book's size and its line table (4 bytes a line), which
# bound the text and table it holds. Not a test: times vary from run to run.
#
#   bench/ratios.sh [MEGABYTES...]     default: 50
#
# The books are written to build/ratios/ and deleted afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50)
runs=5
width=785

tools/build.sh bench >/dev/null
lines=build/bench/tools/zorva-lines
floor=build/bench/bench/zorva_floor
make_book=build/bench/bench/zorva_make_book
work="$root/build/ratios"
mkdir -p "$work"
trap 'rm -f "$work"/*.txt' EXIT

. "$root/bench/timing.sh"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "cores: $(nproc) (all threads: the engine uses up to 16); load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %9s %10s %9s %6s %9s %6s %8s %9s\n' book floor_ms all_ms all/floor one_ms one/floor count \
    peak_MiB peak/book
for mb in "${sizes[@]}"; do
    ansi="$work/book-${mb}mb-cp1251.txt"
    "$make_book" "$ansi" "$mb"
    iconv -f CP1251 -t CP866 "$ansi" >"$work/book-${mb}mb-cp866.txt"
    iconv -f CP1251 -t KOI8-R "$ansi" >"$work/book-${mb}mb-koi8r.txt"
    iconv -f CP1251 -t UTF-8 "$ansi" >"$work/book-${mb}mb-utf8.txt"
    for encoding in ansi ascii koi8r utf8; do
        case $encoding in
        ansi) file=$ansi; name=cp1251 ;;
        ascii) file="$work/book-${mb}mb-cp866.txt"; name=cp866 ;;
        koi8r) file="$work/book-${mb}mb-koi8r.txt"; name=koi8r ;;
        utf8) file="$work/book-${mb}mb-utf8.txt"; name=utf8 ;;
        esac
        count=(--encoding "$encoding" --width "$width" --count "$file")
        # Into the cache, and one run of each before the timed ones.
        cat "$file" "$ansi" >/dev/null
        "$floor" "$ansi" >/dev/null
        "$lines" "${count[@]}" >/dev/null
        floors=() alls=() ones=()
        for ((k = 0; k < runs; k++)); do
            floors+=("$(microseconds "$floor" "$ansi")")
            alls+=("$(microseconds "$lines" "${count[@]}")")
            ones+=("$(microseconds "$lines" --threads 1 "${count[@]}")")
        done
        f=$(median "${floors[@]}")
        a=$(median "${alls[@]}")
        o=$(median "${ones[@]}")
        n=$("$lines" "${count[@]}")
        peak='?' share='?'
        if [ -x /usr/bin/time ]; then
            kib=$(/usr/bin/time -f %M "$lines" --threads 1 "${count[@]}" 2>&1 >/dev/null | tail -n 1)
            peak=$(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')
            share=$(ratio "$((kib * 1024))" "$(($(stat -c %s "$ansi") + 4 * n))")
        fi
        printf '%-16s %9s %10s %9s %6s %9s %6s %8s %9s\n' "$mb MB $name" "$f" "$a" "$(ratio "$a" "$f")" "$o" \
            "$(ratio "$o" "$f")" "$n" "$peak" "$share"
    done
    rm -f "$work"/book-"${mb}"mb-*.txt
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
