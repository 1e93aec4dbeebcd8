#!/bin/bash
# The reader's search over a generated book of Russian prose (500 MB by
# default) for queries of 1, 3, 8 and 32 letters that find nothing, folded
# and exact, each as a ratio to memchr over the same bytes in the same run;
# beside it, when installed, GNU grep -F and ripgrep (exact, and -i, which
# folds ASCII only) on the same file, each the median of 5 runs timed as a
# whole process with the file in the cache. Not a test: times vary.
#
#   bench/search.sh [MEGABYTES]
#
# The book is written to build/search/ and deleted afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
megabytes=${1:-500}
runs=5

tools/build.sh bench >/dev/null
search=build/bench/bench/zorva_search_bench
make_book=build/bench/bench/zorva_make_book
work="$root/build/search"
mkdir -p "$work"
book="$work/book-$megabytes.txt"
trap 'rm -f "$book"' EXIT
"$make_book" "$book" "$megabytes"
cat "$book" >/dev/null

# The generated prose has no ъ, and no word longer than 9 letters.
queries_utf8=("ъ" "съе" "пароходы" "Пароходыплылипорекемимобелыхгора")
queries=()
for q in "${queries_utf8[@]}"; do
    queries+=("$(printf '%s' "$q" | iconv -f UTF-8 -t CP1251)")
done

echo "== the reader's search (zorva_search_bench, one thread) on $megabytes MB"
"$search" "$book" "${queries[@]}"

milliseconds() { # COMMAND...: the median wall time of $runs runs
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" | awk '{printf "%.1f", $1 / 1000}'
}

echo
echo "== other programs on the same file (whole processes, median of $runs)"
printf '%-8s %14s %14s %14s\n' letters "grep -F" "rg" "rg -i"
for k in "${!queries[@]}"; do
    q=${queries[$k]}
    grep_ms=-
    rg_ms=-
    rg_fold_ms=-
    if command -v grep >/dev/null; then
        grep_ms=$(LC_ALL=C milliseconds grep -F -c -- "$q" "$book")
    fi
    if command -v rg >/dev/null; then
        # ripgrep takes only UTF-8 patterns: the bytes as escapes, outside
        # Unicode mode, which is what -F -i would mean for ASCII.
        hex=$(printf '%s' "$q" | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')
        rg_ms=$(milliseconds rg -c -- "(?-u)$hex" "$book")
        rg_fold_ms=$(milliseconds rg -c -- "(?i-u)$hex" "$book")
    fi
    printf '%-8s %14s %14s %14s\n' "${#queries_utf8[$k]}" "$grep_ms" "$rg_ms" "$rg_fold_ms"
done
command -v rg >/dev/null || echo "(ripgrep not installed: Debian package ripgrep)"
