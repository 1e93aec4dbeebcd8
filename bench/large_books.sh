#!/bin/bash
# Opens generated books of growing size in the real main window under Wine
# (the window tests' disabled LargeBookMeasure) and prints for each whether
# it opened, the time from the open command to its first page painted, and
# what the process then holds; once as built (large address aware) and once
# from a copy without that flag. Then a sparse file over 4 GB.
#
#   bench/large_books.sh [MEGABYTES...]     default: 100 250 500 750 1000 1500
#   bench/large_books.sh --utf8 [MEGABYTES...]     default: 500
#
# With --utf8 each book is also saved as UTF-8 (iconv), and both are opened
# in the main window (as built only) three times each: the median time from
# the open command to the first page painted, side by side, and the engine's
# part alone (ImportTheBookNamedInZorvaLargeBook: the mapped book imported
# and laid out for the window).
#
# ZORVA_ENGINE_THREADS=N in the environment puts the engine on N threads in
# the window tests' process (all the machine's cores up to 16 otherwise).
#
# Each book is written to build/large-books/ and deleted after its runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
utf8=
if [ "${1:-}" = --utf8 ]; then
    utf8=1
    shift
fi
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
    if [ -n "$utf8" ]; then sizes=(500); else sizes=(100 250 500 750 1000 1500); fi
fi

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

# One run of a LargeBookMeasure test on BOOK: the open (its time to the
# page painted and its line count) or the engine's part (import and layout).
open_run() { # BOOK
    ZORVA_LARGE_BOOK=$(winepath -w "$1" 2>/dev/null) timeout 600 wine "$exe" --gtest_also_run_disabled_tests \
        --gtest_filter='LargeBookMeasure.*OpenTheBook*' </dev/null 2>&1 | tr -d '\r' |
        sed -n 's/^large book .*: opened, \([0-9]*\) ms from the command to the page painted, \([0-9]*\) lines.*/\1 \2/p'
}
engine_run() { # ENCODING BOOK
    ZORVA_LARGE_BOOK=$(winepath -w "$2" 2>/dev/null) ZORVA_LARGE_BOOK_ENCODING=$1 timeout 600 wine "$exe" \
        --gtest_also_run_disabled_tests --gtest_filter='LargeBookMeasure.*ImportTheBook*' </dev/null 2>&1 |
        tr -d '\r' | sed -n 's/^engine .*: import \([0-9]*\) ms, layout \([0-9]*\) ms.*/\1 \2/p'
}

# The median of three numbers, one a line.
median() { sort -n | sed -n 2p; }

# The floor under Wine: the floor exe maps BOOK, faults its pages in and
# copies its bytes once; the median of three runs in whole milliseconds.
floor_exe=build/windows/bench/zorva_floor.exe
floor_ms() { # BOOK
    local k
    for k in 1 2 3; do
        wine "$floor_exe" "$(winepath -w "$1" 2>/dev/null)" </dev/null 2>/dev/null | tr -d '\r' |
            sed -n 's/^\([0-9]*\)\.[0-9]* ms for .*/\1/p'
    done | median
}

# Prints one book's figures and sets open_ms, lines and engine_ms.
measure_encoded() { # NAME ENCODING BOOK
    local opens=() engines=() k
    for k in 1 2 3; do
        opens+=("$(open_run "$3")")
        engines+=("$(engine_run "$2" "$3")")
    done
    open_ms=$(printf '%s\n' "${opens[@]}" | cut -d' ' -f1 | median)
    lines=$(printf '%s\n' "${opens[@]}" | cut -d' ' -f2 | sed -n 1p)
    local import layout
    import=$(printf '%s\n' "${engines[@]}" | cut -d' ' -f1 | median)
    layout=$(printf '%s\n' "${engines[@]}" | cut -d' ' -f2 | median)
    engine_ms=$((${import:-0} + ${layout:-0}))
    printf '  %-12s %4d MB: open %5s ms (runs %s), %s lines; import %5s ms + layout %5s ms\n' "$1" \
        $(($(stat -c %s "$3") / 1000000)) "${open_ms:-?}" "$(printf '%s ' "${opens[@]}" | cut -d' ' -f1,3,5)" \
        "${lines:-?}" "${import:-?}" "${layout:-?}"
}

ratio() { LC_ALL=C awk "BEGIN { if ($2 > 0) printf \"%.2f\", $1 / $2; else print \"?\" }"; }

if [ -n "$utf8" ]; then
    echo "$(nproc) cores, the engine on ${ZORVA_ENGINE_THREADS:-all of them up to 16} threads; medians of three runs"
    for mb in "${sizes[@]}"; do
        book="$work/book-${mb}mb.txt"
        book8="$work/book-${mb}mb-utf8.txt"
        build/bench/bench/zorva_make_book "$book" "$mb"
        iconv -f CP1251 -t UTF-8 "$book" >"$book8"
        echo "=== $mb MB of Russian prose, in Windows-1251 and in UTF-8"
        measure_encoded windows-1251 ansi "$book"
        ansi_open=${open_ms:-0} ansi_lines=$lines ansi_engine=$engine_ms
        floor=$(floor_ms "$book")
        echo "  floor (zorva_floor.exe) on the Windows-1251 book: ${floor:-?} ms; open / floor $(ratio "$ansi_open" "${floor:-0}")"
        measure_encoded utf-8 utf8 "$book8"
        echo "  utf-8 open / the Windows-1251 floor: $(ratio "${open_ms:-0}" "${floor:-0}")"
        [ "$lines" = "$ansi_lines" ] || echo "  the UTF-8 book opened with other lines than the Windows-1251 one"
        echo "  utf-8 / windows-1251: open $(ratio "${open_ms:-0}" "$ansi_open"), import and layout" \
            "$(ratio "$engine_ms" "$ansi_engine")"
        rm -f "$book" "$book8"
    done
    exit 0
fi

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
