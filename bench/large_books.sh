#!/bin/bash
# Opens generated books of growing size in the real main window under Wine
# (the window tests' disabled LargeBookMeasure) and prints for each whether
# it opened, the time from the open command to its first page painted, and
# what the process then holds; once as built (large address aware) and once
# from a copy without that flag. Then a sparse file over 4 GB.
#
#   bench/large_books.sh [MEGABYTES...]     default: 100 250 500 750 1000 1500
#
# Each book is written to build/large-books/ and deleted after its runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 250 500 750 1000 1500)

tools/build.sh windows >/dev/null
tools/build.sh bench >/dev/null
work="$root/build/large-books"
mkdir -p "$work"
exe=build/windows/tests/zorva_window_tests.exe
small="$work/zorva_window_tests_2gb.exe"

# The same exe with the large-address-aware bit (0x20 of the COFF header's
# characteristics) cleared.
cp "$exe" "$small"
pe=$(od -An -tu4 -j60 -N4 "$small" | tr -d ' ')
flags=$(od -An -tu2 -j$((pe + 22)) -N2 "$small" | tr -d ' ')
flags=$((flags & ~0x20))
printf "$(printf '\\x%02x\\x%02x' $((flags & 255)) $((flags >> 8)))" |
    dd of="$small" bs=1 seek=$((pe + 22)) conv=notrunc status=none
if i686-w64-mingw32-objdump -p "$small" | grep -q 'large address aware'; then
    echo "could not clear the flag in $small" >&2
    exit 1
fi

. tools/wine-session.sh
cleanup() {
    wine_session_stop
    rm -f "$work"/*.txt
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
wine_session_start "$root/build/wine" 2>/dev/null

measure() { # LABEL EXE BOOK
    local result
    result=$(ZORVA_LARGE_BOOK=$(winepath -w "$3" 2>/dev/null) timeout 600 wine "$2" \
        --gtest_also_run_disabled_tests --gtest_filter='LargeBookMeasure.*' </dev/null 2>&1 |
        iconv -c -f CP1251 -t UTF-8 | tr -d '\r') || :
    echo "$1:"
    if grep -q '^large book' <<<"$result"; then
        grep -E "^(large book|  before|  after)" <<<"$result" | sed "s/^/  /"
        if ! grep -q '^\[  PASSED  \]' <<<"$result"; then
            echo "  FAILED: the reader did not go on working"
            grep -E -A3 'Failure' <<<"$result" | sed 's/^/    /' || :
        fi
    else
        echo "  no result; the run ended so:"
        tail -n 15 <<<"$result" | sed 's/^/    /'
    fi
}

for mb in "${sizes[@]}"; do
    book="$work/book-${mb}mb.txt"
    build/bench/bench/zorva_make_book "$book" "$mb"
    echo "=== $mb MB of Russian prose in Windows-1251"
    measure "large address aware" "$exe" "$book"
    measure "without the flag (2 GB)" "$small" "$book"
    rm -f "$book"
done

# Over 4 GB: only the low 32 bits of its size would be a small book.
book="$work/book-over-4gb.txt"
truncate -s $((4 * 1024 * 1024 * 1024 + 1000000)) "$book"
echo "=== a sparse file of 4 GiB and 1000000 bytes"
measure "large address aware" "$exe" "$book"
rm -f "$book"
