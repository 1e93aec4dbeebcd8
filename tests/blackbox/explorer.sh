#!/usr/bin/env bash
# Black-box test of the ways Windows hands the reader a book: a path on the
# command line (as "Open with" and a file association give it), one that
# cannot be opened, a second copy started while the first runs (with a book
# and without), and copies in different folders side by side. Runs the real
# exe under Wine on a private Xvfb and judges by window titles, exit codes,
# Wine's foreground window and the bytes of the settings file.
#
#   tests/blackbox/explorer.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session (default build/wine, shared with the other
# Wine tests). App folders, books and screenshots go to
# WORKDIR/blackbox-explorer/. Each check prints "ok NAME" or "FAIL NAME: why";
# the exit status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-explorer EXE:exe -- "$@"

UNTITLED='Zorvaline - Без имени'
MESSAGE_TITLE='Сообщение от Zorvaline'
SPACED='книга с пробелом.txt'

# start_in FOLDER EXE ARGS...: the reader started from FOLDER (its current
# folder), with ARGS on its command line; sets $reader_pid.
start_in() {
    local folder=$1 program=$2
    shift 2
    (cd "$folder" && exec wine "$program" "$@") >>"$base/reader.log" 2>&1 &
    reader_pid=$!
    readers+=("$reader_pid")
}

# shown NAME TITLE: a window titled TITLE is up; sets $win.
shown() {
    if await_title "$2"; then
        ok "$1: window '$2'"
    else
        shoot "$base/$(echo "$1" | tr -c 'A-Za-z0-9\n' '-').png"
        fail "$1" "no window titled '$2' within 30 s (windows: $(window_names))"
        return 1
    fi
}

# ended NAME PID: PID ends on its own with exit code 0.
ended() {
    local rc
    if ! wait_for 30000 eval '! _zorva_alive "$2"'; then
        fail "$1" "still running 30 s after its start (windows: $(window_names))"
        return 1
    fi
    wait "$2"
    rc=$?
    if [ "$rc" -eq 0 ]; then
        ok "$1: exits with code 0"
    else
        fail "$1" "exit code $rc"
        return 1
    fi
}

reader_windows() { xdotool search --onlyvisible --name '^Zorvaline - ' 2>/dev/null | wc -l; }

in_front() {
    if await_foreground "$2" "" "" 5000; then
        ok "$1: '$2' in front"
    else
        fail "$1" "the foreground window is '$(probe foreground | iconv -f CP1251 -t UTF-8)', not '$2'"
    fi
}

# ---- 1. a book on the command line ----------------------------------------------

case_command_line() {
    local dir=$base/one
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    # Relative to the current folder, with spaces: Wine quotes it.
    start_in "$books" "$dir/$exe_name" "$SPACED"
    shown "command line, relative" "Zorvaline - $SPACED" || return
    wait_for 5000 eval 'grab_view "$base/tmp-view.png"; [ "$(count_dark "$base/tmp-view.png")" -gt 0 ]' &&
        ok "command line, relative: the page is painted" || fail "command line, relative" "the view stays blank"
    close_reader "command line, relative" || return
    # The last book would come back by itself; the command line's comes instead.
    start_in "$base" "$dir/$exe_name" "$(wine_path "$books/second.txt")"
    shown "command line, full path, instead of the last book" "Zorvaline - second.txt" || return
    one_win=$win one_pid=$reader_pid
}

# ---- 2. a second copy with the same settings file -----------------------------

case_second_copy() {
    local dir=$base/one p2
    start_in "$books" "$dir/$exe_name" "third.txt"
    p2=$reader_pid
    ended "second copy with a book" "$p2" || return
    if wait_for 8000 eval '[ "$(xdotool getwindowname "$one_win" 2>/dev/null)" = "Zorvaline - third.txt" ]'; then
        ok "second copy with a book: the first copy opened it"
    else
        fail "second copy with a book" "the first copy's title is '$(xdotool getwindowname "$one_win" 2>/dev/null)'"
    fi
    [ "$(reader_windows)" -eq 1 ] && ok "second copy with a book: one reader window" ||
        fail "second copy with a book" "reader windows: $(window_names)"
    in_front "second copy with a book" "Zorvaline - third.txt"
}

# ---- 3. copies in different folders, and a second copy without a book ------------

case_side_by_side() {
    local other=$base/other dir=$base/one before=$base/one-before.cfg p3
    mkdir -p "$other" && cp "$exe" "$other/" || return
    start_in "$base" "$other/$exe_name"
    shown "another folder" "$UNTITLED" || return
    other_win=$win other_pid=$reader_pid
    if _zorva_alive "$one_pid" && [ "$(reader_windows)" -eq 2 ]; then
        ok "another folder: both copies run side by side"
    else
        fail "another folder" "reader windows: $(window_names)"
    fi
    in_front "another folder" "$UNTITLED"
    cp "$dir/zorva.cfg" "$before" 2>/dev/null || : >"$before"
    start_in "$base" "$dir/$exe_name"
    p3=$reader_pid
    ended "second copy without a book" "$p3" || return
    in_front "second copy without a book" "Zorvaline - third.txt"
    [ "$(xdotool getwindowname "$one_win" 2>/dev/null)" = "Zorvaline - third.txt" ] &&
        ok "second copy without a book: the first copy's book stays" ||
        fail "second copy without a book" "the first copy's title is '$(xdotool getwindowname "$one_win")'"
    if cmp -s "$before" "$dir/zorva.cfg" 2>/dev/null || { [ ! -s "$before" ] && [ ! -e "$dir/zorva.cfg" ]; }; then
        ok "second copy without a book: the settings file untouched"
    else
        fail "second copy without a book" "zorva.cfg changed"
    fi
    # Front one first: both windows stand at the same place.
    win=$one_win reader_pid=$one_pid
    close_reader "the first copy, closed"
    win=$other_win reader_pid=$other_pid
    close_reader "another folder, closed"
}

# ---- 4. a path that cannot be opened ------------------------------------------

case_bad_path() {
    local dir=$base/one box
    start_in "$books" "$dir/$exe_name" "нет такой книги.txt"
    if wait_for 30000 eval 'box=$(find_window "$MESSAGE_TITLE"); [ -n "$box" ]'; then
        ok "a path that cannot be opened: the message box"
    else
        fail "a path that cannot be opened" "no '$MESSAGE_TITLE' (windows: $(window_names))"
        return
    fi
    focus_on "$box"
    await_foreground "$MESSAGE_TITLE"
    xdotool key Return 2>/dev/null
    # The start goes on as without the path: the last book comes back.
    shown "a path that cannot be opened, then" "Zorvaline - third.txt" || return
    close_reader "a path that cannot be opened, closed"
}

# ---- 5. books as they come today -------------------------------------------------

# russian_book FILE N: N hard-wrapped Russian paragraphs, UTF-8 with LF.
russian_book() {
    awk -v n="$2" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "Глава %d. Тихая дорога бежит мимо старой мельницы,\nмимо ёлок и реки; читатель %d идёт домой.\n", i, i * 7
    }' >"$1"
}

# The page of a book given on the command line, once it is painted.
page_of() { # NAME BOOK OUT
    local page=$3
    start_in "$books" "$today_dir/$exe_name" "$2"
    shown "$1" "Zorvaline - $2" || return
    if wait_for 5000 eval 'grab_view "$page"; [ "$(count_dark "$page")" -gt 0 ]' && stable grab_view "$page"; then
        close_reader "$1"
    else
        fail "$1" "the view stays blank"
        return 1
    fi
}

case_today_books() {
    today_dir=$base/today
    mkdir -p "$today_dir" && cp "$exe" "$today_dir/" || return
    russian_book "$books/today-utf8.txt" 120
    sed 's/$/\r/' "$books/today-utf8.txt" | iconv -f UTF-8 -t CP1251 >"$books/today-1251.txt"
    sed 's/$/\r/' "$books/today-utf8.txt" | iconv -f UTF-8 -t KOI8-R >"$books/today-koi8.txt"
    { printf '\xFF\xFE'; sed 's/$/\r/' "$books/today-utf8.txt" | iconv -f UTF-8 -t UTF-16LE; } >"$books/today-utf16.txt"
    # The first start has no settings file yet and its own window size.
    page_of "today, first start" today-1251.txt "$base/today-first.png" || return
    page_of "today, Windows-1251" today-1251.txt "$base/today-1251.png" || return
    local form
    for form in utf8 koi8 utf16; do
        page_of "today, $form" "today-$form.txt" "$base/today-$form.png" || return
        if same "$base/today-$form.png" "$base/today-1251.png"; then
            ok "today, $form: the page of the Windows-1251 book, pixel for pixel"
        else
            fail "today, $form" "$(diff_count "$base/today-$form.png" "$base/today-1251.png") pixels differ from the Windows-1251 book's page"
        fi
    done
    # Encodings found by themselves are no choice of the reader's: byte 141
    # and the records are as they always were written.
    local flags
    flags=$(od -An -tu1 -j141 -N1 "$today_dir/zorva.cfg" | tr -d ' ')
    [ "$flags" = 0 ] && ok "today: the find option on in byte 141" || fail "today" "byte 141 is $flags"
    local decoded
    decoded=$(decode_cfg "$today_dir/zorva.cfg" 2>&1)
    if [ "$(awk '$1 == "record"' <<<"$decoded" | wc -l)" = 4 ] && ! awk '$1 == "reserved" && $3 != 0' <<<"$decoded" | grep -q .; then
        ok "today: four records, each with its reserved dword 0"
    else
        fail "today" "the records are not as always written: $(tr '\n' '|' <<<"$decoded")"
    fi
}

# ---- run ------------------------------------------------------------------------

blackbox_session blackbox-explorer
books=$base/books
mkdir -p "$books" || exit 1
make_book "$books/$SPACED" 300 Spaced
make_book "$books/second.txt" 300 Second
make_book "$books/third.txt" 300 Third

case_command_line && case_second_copy && case_side_by_side
case_bad_path
case_today_books
rm -f "$base"/tmp-*.png

cleanup
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-explorer: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
