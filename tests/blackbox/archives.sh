#!/usr/bin/env bash
# Black-box test of a zip of books as a reader meets it: the archive named
# on the command line, the choice among its books ("Выбор книги") made with
# the keys, a few pages read, a close, and a start that reopens the same
# entry at the same place with no choice to make. Judged by the titles,
# screenshots and the settings file left behind.
#
#   tests/blackbox/archives.sh EXE [WORKDIR]
#
# Screenshots go to WORKDIR/blackbox-archives/. Each check prints "ok NAME"
# or "FAIL NAME: why"; the exit status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-archives EXE:exe -- "$@"

CHOICE='Выбор книги'

# The archive: three books, deflated, as archivers write them.
make_archive() {
    make_book "$base/first.txt" 300 First
    make_book "$base/second.txt" 600 Second
    make_book "$base/third.txt" 300 Third
    python3 - "$base" <<'PY'
import sys, zipfile
base = sys.argv[1]
with zipfile.ZipFile(base + "/shelf.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("first.txt", "second.txt", "third.txt"):
        z.write(base + "/" + name, name)
PY
    rm -f "$base/first.txt" "$base/second.txt" "$base/third.txt"
}

run_all() {
    mkdir -p "$base/app"
    cp "$exe" "$base/app/" || exit 2
    make_archive
    local zip=$base/shelf.zip title='Zorvaline - second.txt' dlg

    wine "$base/app/$exe_name" "$(wine_path "$zip")" >>"$base/reader.log" 2>&1 &
    reader_pid=$!
    readers+=("$reader_pid")
    if ! wait_for 30000 eval 'dlg=$(xdotool search --onlyvisible --name "^$CHOICE\$" 2>/dev/null | head -n 1); [ -n "$dlg" ]'; then
        shoot "$base/no-choice.png"
        fail "choice" "no window titled '$CHOICE' within 30 s (windows: $(window_names); see no-choice.png)"
        return
    fi
    ok "choice: the archive on the command line gives '$CHOICE'"
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$CHOICE"
    # The first book is selected from the start; the dialog's picture is kept.
    stable shoot "$base/choice.png"
    xdotool key Down 2>/dev/null
    sleep 0.2
    xdotool key Return 2>/dev/null
    if ! await_title "$title" 10000; then
        shoot "$base/not-opened.png"
        fail "choice" "no window titled '$title' after Down and Enter (windows: $(window_names))"
        return
    fi
    ok "choice: Down and Enter open the second book, '$title'"
    await_foreground "$title"
    page_on 3 "reading" "$base/read.png" || return
    close_reader "close" || return

    local cfg expect_path expect_name
    cfg=$(decode_cfg "$base/app/zorva.cfg") || { fail "saved" "$cfg"; return; }
    expect_path=$(hex1251 "$(wine_path "$zip")\\second.txt")
    expect_name=$(hex1251 'shelf.zip\second.txt')
    [ "$(awk '$1 == "entry" { print $2; exit }' <<<"$cfg")" = "$expect_path" ] &&
        ok "saved: the recent list starts with the archive's path and the entry's name" ||
        fail "saved" "the first recent entry is not $expect_path: $(grep '^entry' <<<"$cfg" | head -n 1)"
    awk -v n="$expect_name" '$1 == "record" && $2 == n && $4 > 0 { found = 1 } END { exit !found }' <<<"$cfg" &&
        ok "saved: a record 'shelf.zip\\second.txt' with its place" ||
        fail "saved" "no record of the entry with a place: $(grep '^record' <<<"$cfg" | tr '\n' ' ')"

    start_reader "$base/app/$exe_name"
    if ! await_title "$title"; then
        fail "second start" "no window titled '$title' (windows: $(window_names))"
        return
    fi
    await_foreground "$title"
    [ -z "$(xdotool search --onlyvisible --name "^$CHOICE\$" 2>/dev/null)" ] &&
        ok "second start: the entry reopens with no choice to make" ||
        fail "second start" "the choice came again"
    if wait_for 5000 eval 'stable grab_view "$base/again.png"; same "$base/again.png" "$base/read.png"'; then
        ok "second start: the same page as when it closed"
    else
        fail "second start" "the view differs from read.png (see again.png)"
    fi
    close_reader "close again"
}

blackbox_session blackbox-archives
run_all
echo "blackbox-archives: $passed passed, $failed failed ($(( ($(now_ms) - t_start) / 1000 )) s)"
[ "$failed" -eq 0 ]
