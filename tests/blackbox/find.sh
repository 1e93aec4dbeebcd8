#!/usr/bin/env bash
# Black-box test of Find as a reader uses it: a book opened, Ctrl+F, a
# Russian phrase typed that the book has across a line break, Enter; the
# page that holds it shown with the phrase highlighted; F3 on to the next
# one; Ctrl+Z back, and again to the first page; Ctrl+D there and on the
# next page, and after a restart Ctrl+B lists both. Runs the real exe under
# Wine on a private Xvfb and judges by window titles and screenshots.
#
#   tests/blackbox/find.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session (default build/wine, shared with the other
# Wine tests). The app folder, the book and the screenshots go to
# WORKDIR/blackbox-find/. Each check prints "ok NAME" or "FAIL NAME: why";
# the exit status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-find EXE:exe -- "$@"

UNTITLED='Zorvaline - Без имени'
OPEN_TITLE='Открыть'
FIND_TITLE='Поиск'
MESSAGE_TITLE='Сообщение от Zorvaline'
BOOKMARKS_TITLE='Закладки'

# The book: 400 numbered lines in Windows-1251 with CR LF; "тихий" ends
# line 150 and line 290 and "омут" begins the next, so the phrase is found
# only across the line the import joins.
make_find_book() {
    awk 'BEGIN {
        for (i = 1; i <= 400; i++) {
            if (i == 150 || i == 290)
                printf "Строка %d, за мельницей лежит тихий\r\nомут, и в нём водятся черти\r\n", i
            else
                printf "Строка %d, дорога идёт мимо старой мельницы к реке\r\n", i
        }
    }' | iconv -f UTF-8 -t CP1251 >"$1"
}

# highlighted NAME FILE: the view in FILE holds a highlight.
highlighted() {
    local run
    run=$(longest_dark_run "$2")
    if [ "$run" -ge 40 ]; then
        ok "$1: a bar of the text colour $run pixels long"
        return 0
    fi
    fail "$1" "no highlight: the longest dark run is $run pixels (see $(basename "$2"))"
    return 1
}

run_all() {
    mkdir -p "$base/app"
    cp "$exe" "$base/app/" || exit 2
    book=$base/омут.txt
    make_find_book "$book"

    start_reader "$base/app/$exe_name"
    if ! await_title "$UNTITLED"; then
        fail "start" "no window titled '$UNTITLED' within 30 s (windows: $(window_names))"
        return
    fi
    wait_for 5000 eval 'grab_view "$base/tmp-view.png"; [ "$(count_dark "$base/tmp-view.png")" -gt 0 ]'
    open_by_dialog "open" "$book" || return
    await_foreground "Zorvaline - $(basename "$book")"
    layout
    stable grab_view "$base/first-page.png"
    [ "$(longest_dark_run "$base/first-page.png")" -lt 40 ] && ok "first page: no highlight" ||
        fail "first page" "a dark bar before any search"

    local dlg=
    press ctrl+f
    if ! wait_for 5000 eval 'dlg=$(find_window "$FIND_TITLE"); [ -n "$dlg" ]'; then
        shoot "$base/no-dialog.png"
        fail "ctrl+f" "no window titled '$FIND_TITLE' within 5 s (windows: $(window_names))"
        return
    fi
    ok "ctrl+f: the window '$FIND_TITLE'"
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$FIND_TITLE"
    if ! type_text "Тихий омут"; then
        fail "typing" "the find box never held the phrase"
        return
    fi
    xdotool key Return 2>/dev/null
    if ! wait_for 3000 eval '[ -z "$(find_window "$FIND_TITLE")" ]'; then
        fail "enter" "the window '$FIND_TITLE' stayed up"
        return
    fi
    if [ -n "$(find_window "$MESSAGE_TITLE")" ]; then
        shoot "$base/message.png"
        fail "enter" "a message box came (see message.png)"
        return
    fi
    if observe "$base/first-page.png" "$base/found-first.png" 3000; then
        ok "enter: the page moved to the phrase"
    else
        fail "enter" "the view did not change"
    fi
    highlighted "first match" "$base/found-first.png"
    grab_percent "$base/percent-first.png"

    await_foreground "Zorvaline - $(basename "$book")"
    press F3
    if observe "$base/found-first.png" "$base/found-second.png" 3000; then
        ok "F3: the page moved on"
    else
        fail "F3" "the view did not change"
    fi
    highlighted "second match" "$base/found-second.png"

    press ctrl+z
    if observe "$base/found-second.png" "$base/back-once.png" 3000; then
        ok "ctrl+z: the page came back"
    else
        fail "ctrl+z" "the view did not change"
    fi
    [ "$(longest_dark_run "$base/back-once.png")" -lt 40 ] && ok "ctrl+z: the highlight went with the move" ||
        fail "ctrl+z" "a highlight is still shown (see back-once.png)"
    press ctrl+z
    observe "$base/back-once.png" "$base/back-twice.png" 3000
    if same "$base/back-twice.png" "$base/first-page.png"; then
        ok "ctrl+z twice: the first page as it was before the search"
    else
        fail "ctrl+z twice" "the view is not the first page (see back-twice.png)"
    fi

    # A bookmark on this page and one on the next; both are in the book's
    # record when the reader closes, and listed after a restart.
    press ctrl+d
    press Next
    if observe "$base/back-twice.png" "$base/next-page.png" 3000; then
        ok "page down before the second bookmark"
    else
        fail "page down" "the view did not change"
    fi
    press ctrl+d
    close_reader "close" || return
    local extras
    extras=$(decode_cfg "$base/app/zorva.cfg" | awk '$1 == "record" { print $6 }')
    [ "$extras" = 2 ] && ok "ctrl+d on two pages: the book's record holds 2 bookmarks" ||
        fail "ctrl+d on two pages" "the records' extra counts are '$extras', not 2"

    start_reader "$base/app/$exe_name"
    if ! await_title "Zorvaline - $(basename "$book")"; then
        fail "restart" "the book did not open again (windows: $(window_names))"
        return
    fi
    await_foreground "Zorvaline - $(basename "$book")"
    press ctrl+b
    if ! wait_for 5000 eval 'dlg=$(find_window "$BOOKMARKS_TITLE"); [ -n "$dlg" ]'; then
        shoot "$base/no-bookmarks.png"
        fail "ctrl+b" "no window titled '$BOOKMARKS_TITLE' within 5 s (windows: $(window_names))"
        return
    fi
    local items
    shoot "$base/bookmarks.png"
    items=$(probe items "$BOOKMARKS_TITLE" 101)
    [ "$items" = "items 2" ] && ok "ctrl+b after a restart: the list holds the 2 bookmarks" ||
        fail "ctrl+b after a restart" "the list says '$items'"
    await_focus "$dlg" || focus_on "$dlg"
    xdotool key Escape 2>/dev/null
    wait_for 3000 eval '[ -z "$(find_window "$BOOKMARKS_TITLE")" ]' && ok "esc closes the bookmarks" ||
        fail "esc" "the window '$BOOKMARKS_TITLE' stayed up"
    close_reader "close after the bookmarks"
}

blackbox_session blackbox-find
run_all
echo "blackbox-find: $passed passed, $failed failed ($(( ($(now_ms) - t_start) / 1000 )) s)"
[ "$failed" -eq 0 ]
