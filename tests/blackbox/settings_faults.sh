#!/usr/bin/env bash
# Black-box test of the settings file zorva.cfg under faults: runs the real
# exe under Wine on a private Xvfb from a folder that cannot be written, from
# a full disk and from one with no room even for an empty file, with the file
# held by another program, and with a second copy started while the first
# runs, and judges by window titles, screenshots, exit codes and the bytes
# of the file beside the exe.
#
#   tests/blackbox/settings_faults.sh EXE HOLD_EXE [WORKDIR]
#
# HOLD_EXE is the helper that holds a file open (zorva_hold_file.exe of the
# Windows test build). WORKDIR holds the Wine session (default build/wine,
# shared with the other Wine tests). The app folders, books and screenshots
# go to WORKDIR/blackbox-faults/. Read-only and full disks are small tmpfs
# mounts, so those cases need the right to mount; without it they print
# "SKIP NAME: why". Each check prints "ok NAME" or "FAIL NAME: why"; the exit
# status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-faults EXE:exe HOLD_EXE:holder_exe -- "$@"

UNTITLED='Zorvaline - Без имени'
OPEN_TITLE='Открыть'
MESSAGE_TITLE='Сообщение от Zorvaline'
# A Cyrillic name in the recent list of the read-only case, so the list read
# back from the file goes through the Windows-1251 interfaces.
BOOK_RO='Книга.txt'

skipped=0
skip() { skipped=$((skipped + 1)); echo "SKIP $1: $2"; }

mounts=()

# The mounts go last: a Wine process still running from one keeps it busy.
after_session() {
    local m
    for m in "${mounts[@]}"; do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null ||
            echo "blackbox-faults: could not unmount $m" >&2
    done
    mounts=()
}

# ---- set-ups ----------------------------------------------------------------

# mount_tmpfs DIR SIZE: a fresh tmpfs on DIR; false with the reason in $why.
mount_tmpfs() {
    mkdir -p "$1" || { why="cannot make $1"; return 1; }
    why=$(mount -t tmpfs -o "size=$2" tmpfs "$1" 2>&1) || {
        why="mount -t tmpfs refused: ${why:-no message}"
        return 1
    }
    mounts+=("$1")
}

# The files of a folder with their sizes and change times, to show that a
# run created, removed or touched none of them.
listing() {
    find "$1" -mindepth 1 -printf '%f %s %T@\n' | sort
}

# Temporary files of the save left in a folder.
leftover_temps() {
    find "$1" -maxdepth 1 -iname 'zrv*.tmp' -printf '%f ' 2>/dev/null
}

# wine_cmd LINE: a command of Wine's cmd; its output in $base/cmd.log.
wine_cmd() {
    wine cmd /c "$1" >"$base/cmd.log" 2>&1
}

# ---- the reader ----------------------------------------------------------------

# started NAME TITLE: the reader just started shows TITLE and has painted.
started() {
    if ! await_title "$2"; then
        fail "$1" "no window titled '$2' within 30 s (windows: $(window_names))"
        return 1
    fi
    wait_for 5000 eval 'grab_view "$base/tmp-view.png"; [ "$(count_dark "$base/tmp-view.png")" -gt 0 ]'
    ok "$1: window '$2'"
}

no_message() {
    if [ -n "$(find_window "$MESSAGE_TITLE")" ]; then
        shoot "$base/message-$2.png"
        fail "$1" "a window '$MESSAGE_TITLE' is open (see message-$2.png)"
        return 1
    fi
    ok "$1: no message"
}

# ---- the settings file -----------------------------------------------------

# cfg_field FILE KEY: the first decoded line of KEY, without the key.
cfg_field() {
    awk -v k="$2" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$1"
}

# decoded NAME CFG OUT: decodes CFG into OUT; a fail when it does not decode.
decoded() {
    if [ ! -f "$2" ]; then
        fail "$1" "no $(basename "$2")"
        return 1
    fi
    if ! decode_cfg "$2" >"$3" 2>&1; then
        fail "$1" "$(basename "$2") is not well-formed: $(tail -n 1 "$3")"
        return 1
    fi
}

# record_offset DECODED BOOKFILE: the saved offset of the book's record
# (by name and size), empty when there is none.
record_offset() {
    awk -v n="$(hex1251 "$(basename "$2")")" -v s="$(stat -c %s "$2")" \
        '$1 == "record" && $2 == n && $3 == s { print $4; exit }' "$1"
}

recent_entries() {
    awk '$1 == "entry" { print $2 }' "$1" | tr '\n' ' '
}

# recent_of PATH...: the recent entries those books would make, as hex.
recent_of() {
    local p
    for p in "$@"; do printf '%s ' "$(hex1251 "$(wine_path "$p")")"; done
}

# check_saved NAME CFG BOOK OFFSET RECENT...: CFG is well-formed, its record
# of BOOK holds OFFSET ("+" for a place past the top), and its recent list is
# exactly the books RECENT.
check_saved() {
    local name=$1 cfg=$2 book=$3 want=$4 out got
    shift 4
    out=$base/$(echo "$name" | tr -c 'A-Za-z0-9\n' '-').decoded
    decoded "$name" "$cfg" "$out" || return 1
    got=$(record_offset "$out" "$book")
    if [ -z "$got" ]; then
        fail "$name" "no record of $(basename "$book") in $(basename "$cfg") (see $out)"
    elif [ "$want" = + ] && [ "$got" -eq 0 ]; then
        fail "$name" "the record of $(basename "$book") holds offset 0, not the page left"
    elif [ "$want" != + ] && [ "$got" != "$want" ]; then
        fail "$name" "the record of $(basename "$book") holds offset $got, expected $want"
    elif [ "$(recent_entries "$out")" != "$(recent_of "$@")" ]; then
        fail "$name" "recent list is '$(recent_entries "$out")', expected the paths of $*"
    else
        ok "$name: well-formed, $(basename "$book") at offset $got, recent list of $# book(s)"
        return 0
    fi
    return 1
}

check_unchanged() {
    if cmp -s "$2" "$3"; then
        ok "$1: zorva.cfg byte-identical to before ($(stat -c %s "$2") bytes)"
    else
        fail "$1" "zorva.cfg changed: $(cmp "$2" "$3" 2>&1 | head -n 1)"
    fi
}

check_no_temps() {
    local left
    left=$(leftover_temps "$2")
    if [ -z "$left" ]; then
        ok "$1: no temporary file left"
    else
        fail "$1" "left in the folder: $left"
    fi
}

# earlier_run TAG DIR BOOK: a normal run from DIR that opens BOOK, pages on
# and closes, leaving the zorva.cfg a fault then meets. Its first view, the
# welcome text, is $base/view-TAG-welcome.png, its last page
# $base/view-TAG-saved.png.
earlier_run() {
    local tag=$1 dir=$2 book=$3
    start_reader "$dir/$exe_name"
    started "$tag, earlier run" "$UNTITLED" || return 1
    stable grab_view "$base/view-$tag-welcome.png"
    open_by_dialog "$tag, earlier run" "$book" || return 1
    page_on 3 "$tag, earlier run" "$base/view-$tag-saved.png" || return 1
    close_reader "$tag, earlier run" || return 1
    check_saved "$tag, earlier run saved" "$dir/zorva.cfg" "$book" + "$book"
}

# ---- 1. the executable's folder is read-only ----------------------------

case_read_only() {
    end_readers
    local dir=$base/ro tag=ro
    if ! mount_tmpfs "$dir" 4m; then
        skip "read-only folder" "$why"
        return
    fi
    cp "$exe" "$dir/" || return
    earlier_run $tag "$dir" "$books/$BOOK_RO" || return
    cp "$dir/zorva.cfg" "$base/$tag-before.cfg"
    listing "$dir" >"$base/$tag-before.list"
    if ! why=$(mount -o remount,ro "$dir" 2>&1); then
        skip "read-only folder" "remount read-only refused: $why"
        return
    fi
    # The set-up: neither the shell nor a Windows program can write there.
    wine_cmd "echo x> $(wine_path "$dir/probe")"
    if (: >"$dir/probe") 2>/dev/null || [ -e "$dir/probe" ]; then
        fail "read-only folder set-up" "a file could be created in $dir"
        return
    fi
    ok "read-only folder set-up: neither the shell nor Wine's cmd can create a file there"

    start_reader "$dir/$exe_name"
    started "read-only folder, start" "Zorvaline - $BOOK_RO" || return
    stable grab_view "$base/view-$tag-reopened.png"
    shoot "$base/$tag-reopened.png"
    if same "$base/view-$tag-reopened.png" "$base/view-$tag-saved.png"; then
        ok "read-only folder: '$BOOK_RO' reopened at the page the earlier run left"
    else
        fail "read-only folder" "the reopened page differs from the saved one in $(diff_count \
            "$base/view-$tag-reopened.png" "$base/view-$tag-saved.png") pixels"
    fi
    page_on 2 "read-only folder, page on" "$base/view-$tag-paged.png" || return
    open_by_dialog "read-only folder, open another book" "$books/second.txt" || return
    stable grab_view "$base/view-$tag-second.png"
    shoot "$base/$tag-second.png"
    if same "$base/view-$tag-second.png" "$base/view-$tag-paged.png" ||
        [ "$(count_dark "$base/view-$tag-second.png")" -lt 1000 ]; then
        fail "read-only folder, open another book" "the view does not show the new book's text"
    else
        ok "read-only folder, open another book: its text is shown"
    fi
    no_message "read-only folder, after two saves" $tag || return
    close_reader "read-only folder, close" || return
    check_unchanged "read-only folder" "$dir/zorva.cfg" "$base/$tag-before.cfg"
    if [ "$(listing "$dir")" = "$(cat "$base/$tag-before.list")" ]; then
        ok "read-only folder: no file created, removed or touched"
    else
        fail "read-only folder" "the folder changed: $(listing "$dir" | diff "$base/$tag-before.list" - | tr '\n' ' ')"
    fi
}

# ---- 2. the disk fills up --------------------------------------------------

# Fills the file system of $1 with one file; true once a write is refused.
fill_disk() {
    dd if=/dev/zero of="$1/filler" bs=4k >/dev/null 2>&1
    ! (printf x >"$1/filler-probe") 2>/dev/null
}

case_disk_full() {
    end_readers
    local dir=$base/full tag=full
    if ! mount_tmpfs "$dir" 2m; then
        skip "full disk" "$why"
        return
    fi
    cp "$exe" "$dir/" || return
    earlier_run $tag "$dir" "$books/first.txt" || return
    cp "$dir/zorva.cfg" "$base/$tag-before.cfg"
    if ! fill_disk "$dir"; then
        fail "full disk set-up" "a write to $dir still succeeds after the filler"
        return
    fi
    # The set-up seen by a Windows program: the line does not reach the file.
    rm -f "$dir/probe"
    wine_cmd "echo x> $(wine_path "$dir/probe")"
    if [ -s "$dir/probe" ]; then
        fail "full disk set-up" "Wine's cmd wrote $(stat -c %s "$dir/probe") bytes to a file there"
        return
    fi
    rm -f "$dir/probe" "$dir/filler-probe"
    ok "full disk set-up: writes from the shell and from Wine's cmd fail ($(df --output=avail -k "$dir" | tail -n 1 | tr -d ' ') KB free)"
    listing "$dir" >"$base/$tag-before.list"

    start_reader "$dir/$exe_name"
    started "full disk, start" "Zorvaline - first.txt" || return
    page_on 2 "full disk, page on" "$base/view-$tag-paged.png" || return
    open_by_dialog "full disk, open a book from another folder" "$books/second.txt" || return
    page_on 2 "full disk, page the new book" "$base/view-$tag-second.png" || return
    shoot "$base/$tag-second.png"
    no_message "full disk, after two saves" $tag || return
    close_reader "full disk, close" || return
    check_unchanged "full disk" "$dir/zorva.cfg" "$base/$tag-before.cfg"
    check_no_temps "full disk" "$dir"
    if [ "$(listing "$dir")" = "$(cat "$base/$tag-before.list")" ]; then
        ok "full disk: the folder holds the same files as before"
    else
        fail "full disk" "the folder changed: $(listing "$dir" | diff "$base/$tag-before.list" - | tr '\n' ' ')"
    fi

    # With room again the next save goes through.
    rm -f "$dir/filler"
    start_reader "$dir/$exe_name"
    started "full disk freed, start" "Zorvaline - first.txt" || return
    open_by_dialog "full disk freed, open a book" "$books/second.txt" || return
    page_on 2 "full disk freed, page on" "$base/view-$tag-freed.png" || return
    close_reader "full disk freed, close" || return
    check_saved "full disk freed, saved" "$dir/zorva.cfg" "$books/second.txt" + "$books/second.txt" "$books/first.txt"
    check_no_temps "full disk freed" "$dir"
}

# grow_table CFG: adds records of other books to CFG's table until it is
# just under the 4 KB of one tmpfs page, so that the close's save, one
# record and one recent path longer, needs a new page.
grow_table() {
    python3 - "$1" <<'PY'
import struct, sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
n = struct.unpack_from("<I", b, 189)[0]
o = 193
for _ in range(n):
    head, extra = struct.unpack_from("<I", b, o)[0], struct.unpack_from("<I", b, o + struct.unpack_from("<I", b, o)[0])[0]
    o += head + 8 + 4 * extra
k = 0
while len(b) < 3990:
    name = b"an-older-book-read-long-ago-%03d.txt" % k
    b[o:o] = struct.pack("<III", 12 + len(name), 100 * k, 5000 + k) + name + struct.pack("<II", 0, 0)
    o += 12 + len(name) + 8
    n += 1
    k += 1
struct.pack_into("<I", b, 189, n)
open(path, "wb").write(b)
PY
}

# The disk so full that not even an empty file can be made: the save cannot
# go through a temporary file, and writing over the old one would stop at
# the end of its last page.
case_no_room_at_all() {
    end_readers
    local dir=$base/packed tag=packed i
    if ! mount_tmpfs "$dir" 2m,nr_inodes=16; then
        skip "no room for a file" "$why"
        return
    fi
    cp "$exe" "$dir/" || return
    earlier_run $tag "$dir" "$books/first.txt" || return
    grow_table "$dir/zorva.cfg"
    decoded "no room for a file set-up" "$dir/zorva.cfg" "$base/$tag-grown.decoded" || return
    cp "$dir/zorva.cfg" "$base/$tag-before.cfg"
    if ! fill_disk "$dir"; then
        fail "no room for a file set-up" "a write to $dir still succeeds after the filler"
        return
    fi
    for i in $(seq 32); do
        (: >"$dir/inode-$i") 2>/dev/null || break
    done
    rm -f "$dir/probe"
    wine_cmd "echo x> $(wine_path "$dir/probe")"
    if [ -e "$dir/probe" ] || (: >"$dir/probe") 2>/dev/null; then
        fail "no room for a file set-up" "a file could still be created in $dir"
        return
    fi
    ok "no room for a file set-up: zorva.cfg of $(stat -c %s "$dir/zorva.cfg") bytes; no file can be created, by the shell or by Wine's cmd"

    start_reader "$dir/$exe_name"
    started "no room for a file, start" "Zorvaline - first.txt" || return
    open_by_dialog "no room for a file, open a book" "$books/second.txt" || return
    page_on 2 "no room for a file, page on" "$base/view-$tag-second.png" || return
    no_message "no room for a file, after two saves" $tag || return
    close_reader "no room for a file, close" || return
    decoded "no room for a file: the file after the close" "$dir/zorva.cfg" "$base/$tag-after.decoded" &&
        check_unchanged "no room for a file" "$dir/zorva.cfg" "$base/$tag-before.cfg"
    check_no_temps "no room for a file" "$dir"
}

# ---- 3. another program holds the file --------------------------------------

case_held() {
    end_readers
    local dir=$base/held tag=held flag=$base/release-flag
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    earlier_run $tag "$dir" "$books/first.txt" || return
    local first_offset
    decode_cfg "$dir/zorva.cfg" >"$base/$tag-before.decoded"
    first_offset=$(record_offset "$base/$tag-before.decoded" "$books/first.txt")
    cp "$dir/zorva.cfg" "$base/$tag-before.cfg"

    # The set-up: while the helper holds a file, a Windows program can
    # neither append to it nor read it.
    printf old >"$base/probe"
    if ! hold "$base/probe" "$flag"; then
        fail "held file set-up" "the helper could not hold a probe: $(cat "$base/holder.log")"
        return
    fi
    wine_cmd "echo x>> $(wine_path "$base/probe")"
    release "$flag"
    if [ "$(cat "$base/probe")" != old ]; then
        fail "held file set-up" "Wine's cmd appended to the held probe"
        return
    fi
    if ! hold "$dir/zorva.cfg" "$flag"; then
        fail "held file set-up" "the helper could not hold zorva.cfg: $(cat "$base/holder.log")"
        return
    fi
    if wine_cmd "type $(wine_path "$dir/zorva.cfg")" || grep -q 'Zorvaline cfg' "$base/cmd.log"; then
        fail "held file set-up" "Wine's cmd read the held zorva.cfg"
        release "$flag"
        return
    fi
    ok "held file set-up: Wine's cmd can neither append to a held file nor read the held zorva.cfg"

    # Nothing can be read, so the start is a first one: no book reopens.
    start_reader "$dir/$exe_name"
    started "held file, start" "$UNTITLED" || { release "$flag"; return; }
    stable grab_view "$base/view-$tag-start.png"
    if ! title_is "$UNTITLED"; then
        fail "held file, start" "title became '$(xdotool getwindowname "$win")'"
    elif ! same "$base/view-$tag-start.png" "$base/view-$tag-welcome.png"; then
        fail "held file, start" "the view is not the welcome text of a first start"
    else
        ok "held file, start: no book reopened, the welcome text as with no settings at all"
    fi
    open_by_dialog "held file, open a book" "$books/second.txt" || { release "$flag"; return; }
    page_on 2 "held file, page on" "$base/view-$tag-second.png" || { release "$flag"; return; }
    no_message "held file, after a save" $tag || { release "$flag"; return; }
    close_reader "held file, close" || { release "$flag"; return; }
    if release "$flag"; then
        ok "held file: the helper held zorva.cfg until after the reader ended"
    else
        fail "held file" "the helper did not hold to the end: $(cat "$base/holder.log")"
    fi
    check_unchanged "held file" "$dir/zorva.cfg" "$base/$tag-before.cfg"
    check_no_temps "held file" "$dir"

    # Released, the file is read and written again, its old place intact.
    start_reader "$dir/$exe_name"
    started "held file released, start" "Zorvaline - first.txt" || return
    stable grab_view "$base/view-$tag-reopened.png"
    if same "$base/view-$tag-reopened.png" "$base/view-$tag-saved.png"; then
        ok "held file released: 'first.txt' reopened at the page the earlier run left"
    else
        fail "held file released" "the reopened page differs from the saved one"
    fi
    open_by_dialog "held file released, open a book" "$books/second.txt" || return
    page_on 1 "held file released, page on" "$base/view-$tag-released.png" || return
    close_reader "held file released, close" || return
    check_saved "held file released, the new place saved" "$dir/zorva.cfg" "$books/second.txt" + \
        "$books/second.txt" "$books/first.txt" &&
        check_saved "held file released, the old place kept" "$dir/zorva.cfg" "$books/first.txt" "$first_offset" \
            "$books/second.txt" "$books/first.txt"

    # Held only while the reader starts, as a backup or a virus scanner may
    # hold it for a moment: what the reader never read must survive its
    # saves once the file is free.
    cp "$dir/zorva.cfg" "$base/$tag-before-start.cfg"
    decode_cfg "$dir/zorva.cfg" >"$base/$tag-before-start.decoded"
    local second_offset
    second_offset=$(record_offset "$base/$tag-before-start.decoded" "$books/second.txt")
    if ! hold "$dir/zorva.cfg" "$flag"; then
        fail "held at the start set-up" "the helper could not hold zorva.cfg: $(cat "$base/holder.log")"
        return
    fi
    start_reader "$dir/$exe_name"
    started "held at the start, start" "$UNTITLED" || { release "$flag"; return; }
    if ! release "$flag"; then
        fail "held at the start" "the helper did not let go: $(cat "$base/holder.log")"
        return
    fi
    open_by_dialog "held at the start, then free: open a book" "$books/$BOOK_RO" || return
    page_on 1 "held at the start, then free: page on" "$base/view-$tag-late.png" || return
    no_message "held at the start, then free, after a save" $tag-late || return
    close_reader "held at the start, then free: close" || return
    check_saved "held at the start, then free: the new place saved" "$dir/zorva.cfg" "$books/$BOOK_RO" + \
        "$books/$BOOK_RO" "$books/second.txt" "$books/first.txt" &&
    check_saved "held at the start, then free: the places read before kept" "$dir/zorva.cfg" \
        "$books/first.txt" "$first_offset" "$books/$BOOK_RO" "$books/second.txt" "$books/first.txt" &&
    check_saved "held at the start, then free: the places read before kept" "$dir/zorva.cfg" \
        "$books/second.txt" "$second_offset" "$books/$BOOK_RO" "$books/second.txt" "$books/first.txt"
}

# ---- 4. two copies at once -----------------------------------------------

# A second copy started from the same folder while the first runs hands its
# book to the first and exits before it reads or writes the settings file,
# so the file after the first one closes holds that copy's state alone.
case_two_copies() {
    end_readers
    local dir=$base/two w1 p1 p2 rc out count title="Zorvaline - second.txt"
    mkdir -p "$dir" && cp "$exe" "$dir/" || return
    earlier_run two "$dir" "$books/first.txt" || return
    start_reader "$dir/$exe_name"
    p1=$reader_pid
    started "two copies, first" "Zorvaline - first.txt" || return
    w1=$win
    wine "$dir/$exe_name" "$(wine_path "$books/second.txt")" >>"$base/reader.log" 2>&1 &
    p2=$!
    readers+=("$p2")
    if ! wait_for 30000 eval '! _zorva_alive "$p2"'; then
        fail "two copies, second" "the second copy still runs 30 s after its start (windows: $(window_names))"
        return
    fi
    wait "$p2"
    rc=$?
    [ "$rc" -eq 0 ] && ok "two copies, second: it exits with code 0" ||
        fail "two copies, second" "it exited with code $rc"
    if wait_for 8000 eval '[ "$(xdotool getwindowname "$w1" 2>/dev/null)" = "$title" ]'; then
        ok "two copies: the first copy opened the book the second was given"
    else
        fail "two copies" "the first copy's title is '$(xdotool getwindowname "$w1" 2>/dev/null)', not '$title'"
    fi
    count=$(xdotool search --onlyvisible --name '^Zorvaline - ' 2>/dev/null | wc -l)
    [ "$count" -eq 1 ] && ok "two copies: one reader window on the desktop" ||
        fail "two copies" "$count reader windows (windows: $(window_names))"
    no_message "two copies, after the hand-over" two || return
    win=$w1 reader_pid=$p1
    close_reader "two copies, the first closed" || return
    check_saved "two copies: the file holds the first copy's places" "$dir/zorva.cfg" "$books/first.txt" + \
        "$books/second.txt" "$books/first.txt" || return
    out=$base/two-state.decoded
    decoded "two copies, the rectangle" "$dir/zorva.cfg" "$out" || return
    [ "$(cfg_field "$out" rect)" = "0 0 600 300" ] && ok "two copies: the first copy's window rectangle saved" ||
        fail "two copies" "the saved rectangle is $(cfg_field "$out" rect)"
    check_no_temps "two copies, closed" "$dir"
}

# ---- run ------------------------------------------------------------------------

blackbox_session blackbox-faults
books=$base/books
mkdir -p "$books" || exit 1
cd "$base" || exit 1
make_book "$books/$BOOK_RO" 400 Ro
make_book "$books/first.txt" 400 First
make_book "$books/second.txt" 300 Second

case_read_only
case_disk_full
case_no_room_at_all
case_held
case_two_copies
rm -f "$base"/tmp-*.png

cleanup
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-faults: $passed passed, $failed failed, $skipped skipped ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
