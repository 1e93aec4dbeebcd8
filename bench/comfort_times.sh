#!/bin/bash
# How long a font step, entering and leaving full screen and a DPI change
# take on a big book under Wine, from the command to the new page painted,
# beside the open of the same book (the window tests' disabled
# ComfortMeasure, the book named in ZORVA_LARGE_BOOK; medians of 5 rounds).
# The goal: each within 150 ms on a 50 MB book.
#
#   bench/comfort_times.sh [MEGABYTES]     default: 50
#
# ZORVA_ENGINE_THREADS is not read here: the engine runs on all cores, as
# in the reader. The book is written to build/comfort-times/ and deleted
# afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mb=${1:-50}

tools/build.sh windows >/dev/null
tools/build.sh bench >/dev/null
work="$root/build/comfort-times"
mkdir -p "$work"

. tools/wine-session.sh
cleanup() {
    wine_session_stop
    rm -f "$work/book.txt"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
wine_session_start "$root/build/wine" 2>/dev/null

build/bench/bench/zorva_make_book "$work/book.txt" "$mb" >/dev/null
ZORVA_LARGE_BOOK=$(winepath -w "$work/book.txt" 2>/dev/null) timeout 600 wine build/windows/tests/zorva_window_tests.exe \
    --gtest_also_run_disabled_tests --gtest_filter='ComfortMeasure.*' </dev/null 2>&1 |
    iconv -c -f CP1251 -t UTF-8 | tr -d '\r' | grep -E '^book |FAILED|Failure' || {
    echo "the measure printed nothing" >&2
    exit 1
}
