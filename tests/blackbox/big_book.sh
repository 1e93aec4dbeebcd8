#!/usr/bin/env bash
# Black-box test of a 200 MB book in the real exe: minimised, restored,
# made taller, its frame dragged with the mouse. After each the window must
# answer at once (a WM_NULL from another process handled within a second)
# and the reading position must be where it was: the scroll bar and the
# percent readout as Wine's own controls report them, and the offset the
# settings file keeps at exit. Runs under Wine on a private Xvfb.
#
#   tests/blackbox/big_book.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session (default build/wine). The book, app folder
# and screenshots go to WORKDIR/blackbox-big-book/; the book is deleted at
# the end. Each check prints "ok NAME" or "FAIL NAME: why"; the exit status
# is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-big-book EXE:exe -- "$@"

BOOK_MB=200
TITLE='Zorvaline - big.txt'
GOTO_TITLE='Переход по тексту'

# The 200 MB book goes with the run.
after_session() {
    [ -z "${base:-}" ] || rm -f "$base/big.txt" "$base/chunk.txt"
}

# make_big_book FILE MB: paragraphs of some 600 bytes, hard-wrapped at 70
# columns as books are, so that every width wraps them anew; one megabyte
# made and written MB times.
make_big_book() {
    awk 'BEGIN {
        split("road mill river quiet old evening light window reader page slowly turns the a of in and wind home", w, " ")
        n = 0; p = 0
        while (n < 1000000) {
            p++; col = 0; line = "Paragraph " p "."
            for (k = 1; k <= 90; k++) {
                word = w[(p * 7 + k * 5 + int(k / 3)) % 19 + 1]
                if (length(line) + 1 + length(word) > 70) { printf "%s\r\n", line; n += length(line) + 2; line = word }
                else line = line " " word
            }
            printf "%s.\r\n\r\n", line; n += length(line) + 5
        }
    }' >"$base/chunk.txt" || return 1
    local i
    for i in $(seq "$2"); do cat "$base/chunk.txt"; done >"$1"
    rm -f "$base/chunk.txt"
}

# reader_state: "POS MAX PAGE PERCENT" of the reader's scroll bar and readout.
reader_state() {
    probe reader "$TITLE" | awk '{print $4, $5, $6, $8}'
}

# answers NAME: the window handles a message from another process within a second.
answers() {
    local said
    if said=$(probe answer "$TITLE" 1000); then
        ok "$1: the window answers ($said)"
    else
        shoot "$base/$(echo "$1" | tr -c 'A-Za-z0-9\n' '-').png"
        fail "$1" "the window did not answer within a second ($said)"
        return 1
    fi
}

# same_place NAME WANT GOT: the scroll bar and readout as they were.
same_place() {
    if [ "$2" = "$3" ]; then
        ok "$1: the same place (scroll position, range, page, readout: $3)"
    else
        fail "$1" "scroll position, range, page and readout were '$2', now '$3'"
    fi
}

# saved_offset: the reading offset zorva.cfg keeps for big.txt.
saved_offset() {
    decode_cfg "$dir/zorva.cfg" | awk -v name="$(hex1251 big.txt)" '$1 == "record" && $2 == name {print $4}'
}

start_with_book() {
    start_reader_args "$dir/$exe_name" "$(wine_path "$base/big.txt")"
    if ! await_title "$TITLE" 60000; then
        fail "$1" "no window titled '$TITLE' within 60 s (windows: $(window_names))"
        return 1
    fi
    wait_for 10000 eval 'probe answer "$TITLE" 1000 >/dev/null && [ -n "$(reader_state)" ]'
}

start_reader_args() {
    wine "$@" >>"$base/reader.log" 2>&1 &
    reader_pid=$!
    readers+=("$reader_pid")
}

# ---- 1. minimise, restore, a taller window --------------------------------------

case_minimise_restore_height() {
    local s0 s1 w0 h0 goto state
    start_with_book "open" || return 1
    ok "open: the $BOOK_MB MB book is on screen"
    # Into the book by Go to, so that a wrong place cannot pass for the top.
    press g
    if ! wait_for 5000 eval 'goto=$(find_window "$GOTO_TITLE"); [ -n "$goto" ]'; then
        fail "go to" "no window '$GOTO_TITLE' after G"
        return 1
    fi
    await_focus "$goto" || focus_on "$goto"
    type_text 37 || { fail "go to" "the box never held 37"; return 1; }
    xdotool key Return 2>/dev/null
    if ! wait_for 5000 eval '[ "$(reader_state | cut -d" " -f4)" = "37%" ]'; then
        fail "go to" "the readout shows '$(reader_state)', not 37%"
        return 1
    fi
    ok "go to: 37%"
    s0=$(reader_state)
    stable grab_view "$base/view-before.png"

    probe show "$TITLE" minimize
    if wait_for 1000 eval 'probe reader "$TITLE" | grep -q "^iconic 1"'; then
        ok "minimise: the window is minimised"
    else
        fail "minimise" "not minimised a second after SW_MINIMIZE"
    fi
    answers "minimised"
    probe show "$TITLE" restore
    if wait_for 1000 eval 'probe reader "$TITLE" | grep -q "^iconic 0"'; then
        ok "restore: the window is back"
    else
        fail "restore" "still minimised a second after SW_RESTORE"
    fi
    answers "restored"
    same_place "restored" "$s0" "$(reader_state)"
    layout
    if stable grab_view "$base/view-restored.png" && same "$base/view-restored.png" "$base/view-before.png"; then
        ok "restored: the page as it was"
    else
        fail "restored" "the page differs from the one before (see view-restored.png)"
    fi

    w0=$WIDTH h0=$HEIGHT
    probe size "$TITLE" "$w0" $((h0 + 120))
    if wait_for 1000 eval 'layout && [ "$HEIGHT" -eq $((h0 + 120)) ]'; then
        ok "taller: the window is $((h0 + 120)) high"
    else
        fail "taller" "the window is $HEIGHT high a second after it was sized"
    fi
    answers "taller"
    s1=$(reader_state)
    # The same layout: position, range and readout; more rows in the page.
    read -r pos max page percent <<<"$s1"
    read -r pos0 max0 page0 percent0 <<<"$s0"
    if [ "$pos $max $percent" = "$pos0 $max0 $percent0" ] && [ "$page" -gt "$page0" ]; then
        ok "taller: the same place, the page $page0 -> $page lines"
    else
        fail "taller" "scroll position, range, page and readout were '$s0', now '$s1'"
    fi
    place_after_height=$s1
    close_reader "close after the height" || return 1
    offset_before_drag=$(saved_offset)
    [ -n "$offset_before_drag" ] && [ "$offset_before_drag" -gt 0 ] &&
        ok "saved: the reading offset $offset_before_drag" || fail "saved" "no offset for big.txt in zorva.cfg"
}

# ---- 2. the frame dragged --------------------------------------------------------

case_drag() {
    local s0 s x y i moved=1 range_kept=1 offset
    start_with_book "open again" || return 1
    s0=$(reader_state)
    same_place "open again" "$place_after_height" "$s0"
    layout
    read -r _ max0 _ percent0 <<<"$s0"
    # The middle of the right sizing border.
    x=$((X + WIDTH - FRAME / 2 - 1)) y=$((Y + HEIGHT / 2))
    local w0=$WIDTH
    xdotool mousemove --sync "$x" "$y" mousedown 1 2>/dev/null
    for i in $(seq 1 8); do
        xdotool mousemove --sync $((x - 15 * i)) "$y" 2>/dev/null
        if ! wait_for 1000 eval 'layout && [ "$WIDTH" -eq $((w0 - 15 * i)) ]'; then
            moved=0
            break
        fi
        probe answer "$TITLE" 1000 >/dev/null || { fail "drag" "no answer within a second at step $i"; break; }
        s=$(reader_state)
        [ "$(cut -d' ' -f2 <<<"$s")" = "$max0" ] || range_kept=0
    done
    xdotool mouseup 1 2>/dev/null
    if [ "$moved" -eq 1 ]; then
        ok "drag: the frame followed the mouse in 8 steps of 15 pixels"
    else
        fail "drag" "the window is $WIDTH wide, not $((w0 - 15 * i)), at step $i"
    fi
    [ "$range_kept" -eq 1 ] && ok "drag: the layout kept while the frame moves (range $max0)" ||
        fail "drag" "the scroll range changed during the drag: a layout while dragging"
    answers "drag ended"
    if wait_for 1000 eval '[ "$(reader_state | cut -d" " -f2)" != "$max0" ]'; then
        ok "drag ended: laid out for the new width (range $(reader_state | cut -d' ' -f2))"
    else
        fail "drag ended" "the scroll range is still $max0"
    fi
    [ "$(reader_state | cut -d' ' -f4)" = "$percent0" ] && ok "drag ended: the readout still $percent0" ||
        fail "drag ended" "the readout shows $(reader_state | cut -d' ' -f4), not $percent0"
    shoot "$base/after-drag.png"
    close_reader "close after the drag" || return 1
    offset=$(saved_offset)
    # The line that held the reading position came on top: it starts at it
    # or a little before, within one line.
    if [ -n "$offset" ] && [ "$offset" -le "$offset_before_drag" ] && [ $((offset_before_drag - offset)) -lt 200 ]; then
        ok "drag: the saved offset $offset, in the line that held $offset_before_drag"
    else
        fail "drag" "the saved offset is '$offset', the one before $offset_before_drag"
    fi
}

# ---- run ------------------------------------------------------------------------

blackbox_session blackbox-big-book
dir=$base/app
mkdir -p "$dir" && cp "$exe" "$dir/" || exit 1
make_big_book "$base/big.txt" "$BOOK_MB" || exit 1
echo "book: $(($(stat -c %s "$base/big.txt") / 1000000)) MB"

case_minimise_restore_height && case_drag
rm -f "$base"/tmp-*.png

cleanup
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-big-book: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
