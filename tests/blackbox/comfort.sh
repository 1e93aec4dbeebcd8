#!/usr/bin/env bash
# Black-box test of reading comfort as a reader uses it: a book opened, F11
# (the page alone on the whole screen, a centred column), N (the night
# page), a close in full screen and a start that comes back full screen at
# night over the same book; the pop-up menu's item and Esc give the window
# back where it was, N the day page. Judged by Wine's window rectangles, screenshots and the
# settings file left behind.
#
#   tests/blackbox/comfort.sh EXE [WORKDIR]
#
# Screenshots go to WORKDIR/blackbox-comfort/. Each check prints "ok NAME"
# or "FAIL NAME: why"; the exit status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-comfort EXE:exe -- "$@"

UNTITLED='Zorvaline - Без имени'
OPEN_TITLE='Открыть'

# window_rect TITLE: "X Y W H" of the window as Wine has it.
window_rect() { probe client "$1" | awk '{ print $2, $3, $4, $5 }'; }

# mean_level FILE: the mean grey level of the picture, 0 to 100.
mean_level() { convert "$1" -colorspace Gray -format '%[fx:round(100*mean)]' info:; }

# dark_in FILE X Y W H: dark pixels in that part of the picture.
dark_in() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 40% -negate -format '%[fx:round(w*h*mean)]' info:
}

# light_in FILE X Y W H: light pixels in that part of the picture.
light_in() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 60% -format '%[fx:round(w*h*mean)]' info:
}

flags_byte() { od -An -tu1 -j141 -N1 "$base/app/zorva.cfg" | tr -d ' '; }

# The column: nothing drawn in the screen's outer eighths, text in its
# middle; the status strip along the bottom (under a tenth of the screen) left out.
column_shown() {
    local shot=$1 name=$2 count=$3 w=$SCREEN_W h=$((SCREEN_H * 9 / 10)) edge=$((SCREEN_W / 8))
    local left right middle
    left=$($count "$shot" 0 0 "$edge" "$h")
    right=$($count "$shot" $((w - edge)) 0 "$edge" "$h")
    middle=$($count "$shot" "$edge" 0 $((w - 2 * edge)) "$h")
    if [ "$left" -eq 0 ] && [ "$right" -eq 0 ] && [ "$middle" -gt 1000 ]; then
        ok "$name: a centred column ($middle text pixels, none in the outer eighths)"
    else
        fail "$name" "text pixels left $left, right $right, middle $middle (see $(basename "$shot"))"
    fi
}

run_all() {
    mkdir -p "$base/app"
    cp "$exe" "$base/app/" || exit 2
    book=$base/вечер.txt
    awk 'BEGIN {
        for (i = 1; i <= 300; i++)
            printf "Абзац %d. Вечером у реки тихо, и старая мельница стоит тёмной громадой над водой.\r\n", i
    }' | iconv -f UTF-8 -t CP1251 >"$book"
    read -r SCREEN_W SCREEN_H <<<"${ZORVA_SESSION_SCREEN/x/ }"

    start_reader "$base/app/$exe_name"
    if ! await_title "$UNTITLED"; then
        fail "start" "no window titled '$UNTITLED' within 30 s (windows: $(window_names))"
        return
    fi
    open_by_dialog "open" "$book" || return
    local title="Zorvaline - $(basename "$book")"
    await_foreground "$title"
    local before
    before=$(window_rect "$title")
    stable grab_view "$base/window-day.png"

    press F11
    if wait_for 5000 eval '[ "$(window_rect "$title")" = "0 0 $SCREEN_W $SCREEN_H" ]'; then
        ok "F11: the window covers the screen ($SCREEN_W x $SCREEN_H)"
    else
        fail "F11" "the window is at $(window_rect "$title"), not the whole screen"
        return
    fi
    title_is "$title" && ok "F11: the title kept" || fail "F11" "the title is '$(xdotool getwindowname "$win")'"
    sleep 0.3
    stable shoot "$base/full-day.png"
    column_shown "$base/full-day.png" "full screen by day" dark_in
    [ "$(mean_level "$base/full-day.png")" -ge 80 ] && ok "full screen by day: a light page" ||
        fail "full screen by day" "mean level $(mean_level "$base/full-day.png") (see full-day.png)"

    press n
    if wait_for 3000 eval 'shoot "$base/tmp.png"; [ "$(mean_level "$base/tmp.png")" -le 20 ]'; then
        ok "N: the page turns dark"
    else
        fail "N" "mean level $(mean_level "$base/tmp.png") after N"
    fi
    stable shoot "$base/full-night.png"
    column_shown "$base/full-night.png" "full screen at night" light_in
    # The strip along the bottom in the page's colours too; its right half,
    # since the letters of its text on the left reach down into these rows.
    [ "$(light_in "$base/full-night.png" $((SCREEN_W / 2)) $((SCREEN_H - 4)) $((SCREEN_W / 2)) 4)" -eq 0 ] &&
        ok "full screen at night: the status strip dark as the page" ||
        fail "full screen at night" "light pixels in the strip's bottom rows (see full-night.png)"

    probe close "$title" >/dev/null
    if wait_for 8000 eval '! _zorva_alive "$reader_pid"'; then
        wait "$reader_pid"
        ok "close in full screen: the reader ended with code $?"
    else
        fail "close in full screen" "the reader still runs"
        return
    fi
    reader_pid=
    [ "$(flags_byte)" = 6 ] && ok "saved: byte 141 is 6 (full screen, night)" ||
        fail "saved" "byte 141 is $(flags_byte), not 6"

    start_reader "$base/app/$exe_name"
    if ! await_title "$title"; then
        fail "second start" "no window titled '$title' (windows: $(window_names))"
        return
    fi
    if wait_for 5000 eval '[ "$(window_rect "$title")" = "0 0 $SCREEN_W $SCREEN_H" ]'; then
        ok "second start: full screen again"
    else
        fail "second start" "the window is at $(window_rect "$title")"
    fi
    if wait_for 5000 eval 'shoot "$base/again.png"; [ "$(mean_level "$base/again.png")" -le 20 ]'; then
        ok "second start: the night page"
    else
        fail "second start" "mean level $(mean_level "$base/again.png") (see again.png)"
    fi

    # The pop-up menu's second item, by the keys a reader would use in it.
    focus_on "$win"
    xdotool mousemove $((SCREEN_W / 2)) $((SCREEN_H / 2)) 2>/dev/null
    stable shoot "$base/before-menu.png"
    xdotool click 3 2>/dev/null
    wait_for 3000 eval 'shoot "$base/menu.png"; ! same "$base/menu.png" "$base/before-menu.png"' ||
        fail "pop-up menu" "nothing showed after the right button"
    xdotool key Down Down Return 2>/dev/null
    if wait_for 5000 eval '[ "$(window_rect "$title")" = "$before" ]'; then
        ok "pop-up menu 'Выйти из полноэкранного режима': the window back at $before"
    else
        shoot "$base/popup.png"
        fail "pop-up menu" "the window is at $(window_rect "$title"), not $before (see popup.png)"
    fi
    press F11
    wait_for 5000 eval '[ "$(window_rect "$title")" = "0 0 $SCREEN_W $SCREEN_H" ]' ||
        fail "F11 again" "the window is at $(window_rect "$title")"
    press Escape
    if wait_for 5000 eval '[ "$(window_rect "$title")" = "$before" ]'; then
        ok "Esc: the window back at $before"
    else
        fail "Esc" "the window is at $(window_rect "$title"), not $before"
    fi
    layout
    press n
    if wait_for 3000 eval 'grab_view "$base/tmp.png"; same "$base/tmp.png" "$base/window-day.png"'; then
        ok "N again: the day page as at first, on the same line"
    else
        grab_view "$base/window-back.png"
        fail "N again" "the view differs from the first (see window-back.png)"
    fi
    close_reader "close"
    [ "$(flags_byte)" = 0 ] && ok "saved: byte 141 is 0 again" || fail "saved" "byte 141 is $(flags_byte)"
}

blackbox_session blackbox-comfort
run_all
echo "blackbox-comfort: $passed passed, $failed failed ($(( ($(now_ms) - t_start) / 1000 )) s)"
[ "$failed" -eq 0 ]
