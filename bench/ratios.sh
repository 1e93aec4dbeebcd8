#!/bin/bash
# Bytes to line table against the floor, natively: for a generated book of
# each size in Windows-1251, DOS 866, KOI8-R and UTF-8, the median of 5 runs of
# `zorva-lines --count` with all threads and with --threads 1, and of
# zorva_floor (map the file, fault its pages in, one copy of its bytes) on
# the same file, each timed as a whole process with the file in the cache.
# The UTF-8 book is compared with the floor of the same text in
# Windows-1251. Not a test: times vary from run to run.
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
width=790

tools/build.sh bench >/dev/null
lines=build/bench/tools/zorva-lines
floor=build/bench/bench/zorva_floor
make_book=build/bench/bench/zorva_make_book
work="$root/build/ratios"
mkdir -p "$work"
trap 'rm -f "$work"/*.txt' EXIT

microseconds() { # COMMAND...: the wall time of one run
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

median() { # MICROSECONDS...: the median, in milliseconds
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p" | awk '{printf "%.1f", $1 / 1000}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "cores: $(nproc) (all threads: the engine uses up to 16)"
printf '%-16s %9s %10s %9s %6s %9s %6s\n' book floor_ms all_ms all/floor one_ms one/floor count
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
        printf '%-16s %9s %10s %9s %6s %9s %6s\n' "$mb MB $name" "$f" "$a" "$(ratio "$a" "$f")" "$o" \
            "$(ratio "$o" "$f")" "$("$lines" "${count[@]}")"
    done
    rm -f "$work"/book-"${mb}"mb-*.txt
done
