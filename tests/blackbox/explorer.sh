#!/usr/bin/env bash
# Black-box test of the ways Windows hands the reader a book: a path on the
# command line (as "Open with" and a file association give it), one that
# cannot be opened, a second copy started while the first runs (with a book
# and without), and copies in different folders side by side; then a start
# that meets the running copy without its window, busy for long or dying,
# and a copy whose desktop is gone. Runs the real exe under Wine on a
# private Xvfb and judges by window titles, exit codes, Wine's foreground
# window and the bytes of the settings file.
#
#   tests/blackbox/explorer.sh EXE [WORKDIR]
#
# The running copy is played by zorva_first_copy.exe beside zorva_probe.exe
# of the Windows test build (or $ZORVA_FIRST_COPY).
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
    local rc pid=$2
    if ! wait_for 30000 eval '! _zorva_alive "$pid"'; then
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

# ---- 6. the running copy played by the helper ----------------------------------

# first_copy FOLDER MODE: the helper holds the copy mutex of the reader in
# FOLDER (nowindow, busy or dies) until let_go; sets $holder_pid.
first_copy() {
    rm -f "$base/release"
    : >"$base/first-copy.log"
    wine "$first_copy_exe" "$(wine_path "$1")" "$2" "$(wine_path "$base/release")" >"$base/first-copy.log" 2>&1 &
    holder_pid=$!
    readers+=("$holder_pid")
    wait_for 15000 eval 'said held || ! _zorva_alive "$holder_pid"' && said held && return 0
    fail "the running copy played ($2)" "the helper did not hold the mutex: $(tr -d '\r' <"$base/first-copy.log")"
    return 1
}

said() { grep -q "^$1" "$base/first-copy.log"; }
let_go() { : >"$base/release"; }

# holder_gone NAME: the helper ends within 15 s.
holder_gone() {
    wait_for 15000 eval '! _zorva_alive "$holder_pid"' && return 0
    fail "$1" "the helper still runs 15 s after it was let go"
    return 1
}

# await_message NAME PID: the start PID shows its message box; sets $box.
await_message() {
    local pid=$2
    box=
    if wait_for 15000 eval 'box=$(find_window "$MESSAGE_TITLE"); [ -n "$box" ] || ! _zorva_alive "$pid"' &&
        [ -n "$box" ]; then
        ok "$1: the start says why it waits"
        return 0
    fi
    fail "$1" "no '$MESSAGE_TITLE' within 15 s; the start $(_zorva_alive "$pid" && echo runs || echo ended) (windows: $(window_names))"
    return 1
}

no_reader_window() {
    [ "$(reader_windows)" -eq 0 ] && ok "$1: no reader window" || fail "$1" "reader windows: $(window_names)"
}

# A copy that shuts down while a start looks for its window: the start
# says why it waits, and once that copy is gone it is the running copy.
case_copy_going() {
    local dir=$base/held name="a copy without its window, going" p box
    end_readers
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    first_copy "$dir" nowindow || return
    start_in "$books" "$dir/$exe_name" "third.txt"
    p=$reader_pid
    await_message "$name" "$p"
    no_reader_window "$name, meanwhile"
    let_go
    holder_gone "$name" || return
    shown "$name: then its book" "Zorvaline - third.txt" || return
    wait_for 5000 eval '[ -z "$(find_window "$MESSAGE_TITLE")" ]' &&
        ok "$name: the message closed by itself" || fail "$name" "the message is still up"
    close_reader "$name, closed"
}

# One that holds on without a window: OK on the message ends the start
# with code 1.
case_copy_staying() {
    local dir=$base/held name="a copy without its window, staying" p box rc
    end_readers
    first_copy "$dir" nowindow || return
    start_in "$books" "$dir/$exe_name" "third.txt"
    p=$reader_pid
    if await_message "$name" "$p"; then
        focus_on "$box"
        await_foreground "$MESSAGE_TITLE"
        xdotool key Return 2>/dev/null
    fi
    if wait_for 30000 eval '! _zorva_alive "$p"'; then
        wait "$p"
        rc=$?
        [ "$rc" -eq 1 ] && ok "$name: OK ends the start with code 1" || fail "$name" "the start ended with code $rc"
    else
        fail "$name" "the start still runs"
    fi
    no_reader_window "$name"
    let_go
    holder_gone "$name"
}

# A copy busy for longer than Windows waits before it calls a program hung
# (a long open): the start's book waits for it.
case_copy_busy() {
    local dir=$base/busy name="a copy busy for long" p
    end_readers
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    first_copy "$dir" busy || return
    if ! wait_for 20000 said hung; then
        fail "$name" "Wine never took the helper's window as hung"
        return
    fi
    start_in "$books" "$dir/$exe_name" "third.txt"
    p=$reader_pid
    wait_for 15000 eval 'said waiting || ! _zorva_alive "$p"'
    said waiting && ok "$name: the start's book waits for it" ||
        fail "$name" "the start ended without handing its book over"
    let_go
    holder_gone "$name" || return
    grep -q '^book .*\\third\.txt' "$base/first-copy.log" && ok "$name: it took the book once it answered" ||
        fail "$name" "the helper said: $(tr -d '\r' <"$base/first-copy.log" | tr '\n' '|')"
    ended "$name: the start" "$p"
    no_reader_window "$name"
}

# One that dies while the start's book waits: the start becomes the
# running copy and opens the book itself.
case_copy_dying() {
    local dir=$base/busy name="a copy dying while busy" p
    end_readers
    first_copy "$dir" dies || return
    start_in "$books" "$dir/$exe_name" "third.txt"
    p=$reader_pid
    wait_for 15000 eval 'said waiting || ! _zorva_alive "$p"'
    said waiting && ok "$name: the start's book waits for it" ||
        fail "$name" "the start ended without handing its book over"
    let_go
    holder_gone "$name" || return
    shown "$name: then the start opens it" "Zorvaline - third.txt" || return
    close_reader "$name, closed"
}

# ---- 7. the desktop gone ---------------------------------------------------------

# Wine's desktop is a process of its own; when it ends, the next program
# brings a new one, where a window of the old never shows and no later
# start finds it. Ended here with its process, as on a crash.
desktop_pids() {
    local pid
    for pid in $(_zorva_prefix_pids "$WINEPREFIX"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qi 'explorer\.exe /desktop' && echo "$pid"
    done
}

case_lost_desktop() {
    local dir=$base/lost name="a copy whose desktop is gone" p rc desktops offset
    end_readers
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    start_in "$books" "$dir/$exe_name" "third.txt"
    shown "$name" "Zorvaline - third.txt" || return
    p=$reader_pid
    page_on 3 "$name" "$base/lost-page.png" || return
    desktops=$(desktop_pids)
    if [ -z "$desktops" ]; then
        fail "$name" "no desktop process of this prefix"
        return
    fi
    kill $desktops
    if wait_for 15000 eval '! _zorva_alive "$p"'; then
        wait "$p"
        rc=$?
        [ "$rc" -eq 0 ] && ok "$name: the reader ends with code 0" || fail "$name" "exit code $rc"
    else
        fail "$name" "the reader still runs 15 s after its desktop ended"
    fi
    offset=$(decode_cfg "$dir/zorva.cfg" 2>/dev/null |
        awk -v n="$(hex1251 third.txt)" '$1 == "record" && $2 == n { print $4 }')
    [ "${offset:-0}" -gt 0 ] && ok "$name: its place saved (offset $offset)" ||
        fail "$name" "no place past 0 saved for third.txt: $(decode_cfg "$dir/zorva.cfg" 2>&1 | tr '\n' '|')"
    start_in "$books" "$dir/$exe_name" "third.txt"
    shown "$name: the next start" "Zorvaline - third.txt" || return
    close_reader "$name: the next start, closed"
}

# ---- run ------------------------------------------------------------------------

blackbox_session blackbox-explorer
first_copy_exe=${ZORVA_FIRST_COPY:-$(dirname "$probe_exe")/zorva_first_copy.exe}
if [ ! -f "$first_copy_exe" ]; then
    echo "blackbox-explorer: no $first_copy_exe (build the Windows tests)" >&2
    exit 1
fi
books=$base/books
mkdir -p "$books" || exit 1
make_book "$books/$SPACED" 300 Spaced
make_book "$books/second.txt" 300 Second
make_book "$books/third.txt" 300 Third

case_command_line && case_second_copy && case_side_by_side
case_bad_path
case_today_books
case_copy_going
case_copy_staying
case_copy_busy
case_copy_dying
# Last: the session's desktop is a new one after it.
case_lost_desktop
rm -f "$base"/tmp-*.png

cleanup
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-explorer: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
