#!/bin/bash
# How long the reader keeps a mouse move waiting while its frame is dragged
# with a big book on screen. The real exe opens a generated book (500 MB by
# default); xdotool drags the right border 40 steps of 6 pixels in and 40
# out, each step once the frame has followed the last; meanwhile
# zorva_probe sends the window WM_NULL by SendMessageTimeout every 20 ms.
# Prints the longest wait during the drag (the goal: every mouse move
# answered within 100 ms) and after the button went up, when the book is
# laid out for its new width.
#
#   bench/frame_drag.sh [MEGABYTES]
#
# The book is written to build/frame-drag/ and deleted afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mb=${1:-500}

tools/build.sh windows >/dev/null
tools/build.sh bench >/dev/null
work="$root/build/frame-drag"
rm -rf "$work"
mkdir -p "$work/app"
cp build/windows/shell/Zorvaline.exe "$work/app/"

. tools/wine-session.sh
. tests/blackbox/lib.sh
base=$work
cleanup() {
    # A reader killed here makes its wait fail: no -e while cleaning up.
    set +e
    end_readers
    [ -z "${watcher:-}" ] || kill "$watcher" 2>/dev/null || :
    wine_session_stop
    rm -f "$work/book.txt"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
export ZORVA_OWN_XVFB=1
wine_session_start "$root/build/wine" 2>/dev/null
probe_start build/windows/shell/Zorvaline.exe >/dev/null

build/bench/bench/zorva_make_book "$work/book.txt" "$mb"
title='Zorvaline - book.txt'
wine "$work/app/Zorvaline.exe" "$(wine_path "$work/book.txt")" >>"$work/reader.log" 2>&1 &
reader_pid=$!
readers+=("$reader_pid")
wait_for 120000 eval 'probe answer "$title" 1000 >/dev/null && probe reader "$title" >/dev/null' ||
    { echo "the reader did not show the book" >&2; exit 1; }
range() { probe reader "$title" | awk '{print $5}'; }
range0=$(range)
win=$(find_window "$title")
layout

stop="$work/stop" mark="$work/mark"
rm -f "$stop" "$mark"
probe watch "$title" "$(wine_path "$stop")" "$(wine_path "$mark")" >"$work/watch.txt" &
watcher=$!
x=$((X + WIDTH - FRAME / 2 - 1)) y=$((Y + HEIGHT / 2)) w0=$WIDTH
xdotool mousemove --sync "$x" "$y" mousedown 1
for step in $(seq 1 40) $(seq 39 -1 0); do
    xdotool mousemove --sync $((x - 6 * step)) "$y"
    wait_for 5000 eval 'layout && [ "$WIDTH" -eq $((w0 - 6 * step)) ]' || echo "step $step: the frame is $WIDTH wide"
done
# A last step in, so the book is laid out anew at the end.
xdotool mousemove --sync $((x - 30)) "$y"
wait_for 5000 eval 'layout && [ "$WIDTH" -eq $((w0 - 30)) ]' || :
: >"$mark"
t0=$(now_ms)
xdotool mouseup 1
wait_for 60000 eval '[ "$(range)" != "$range0" ]' || echo "no layout after the drag" >&2
laid_out=$(($(now_ms) - t0))
# A few answers more, after the layout.
wait_for 5000 eval 'probe answer "$title" 100 >/dev/null'
: >"$stop"
wait "$watcher" || :
watcher=

echo "frame drag with a $mb MB book, $(nproc) cores:"
echo "  81 moves of 6 pixels; $(cat "$work/watch.txt")"
echo "  the layout for the new width seen from outside $laid_out ms after the button went up"
click_close_box >/dev/null
wait_for 10000 eval '! _zorva_alive "$reader_pid"' || :
