#!/usr/bin/env bash
# Black-box test of what a person meets while reading: the settings file
# held by another program between two opens, a book another program holds
# open, double clicks on the toolbar's AUTO and Open buttons, the keys
# after a dialog was cancelled, and a window closed maximised. Runs the real
# exe under Wine on a private Xvfb and judges by window titles, Wine's
# foreground window, its window placement and screenshots.
#
#   tests/blackbox/people.sh EXE HOLD_EXE [WORKDIR]
#
# HOLD_EXE is the helper that holds a file open (zorva_hold_file.exe of the
# Windows test build). WORKDIR holds the Wine session (default build/wine,
# shared with the other Wine tests). App folders, books and screenshots go to
# WORKDIR/blackbox-people/. Each check prints "ok NAME" or "FAIL NAME: why";
# the exit status is 0 only when no check failed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-people EXE:exe HOLD_EXE:holder_exe -- "$@"

UNTITLED='Zorvaline - Без имени'
OPEN_TITLE='Открыть'
MESSAGE_TITLE='Сообщение от Zorvaline'

# ---- the reader ---------------------------------------------------------------

# fresh_reader NAME DIR: a copy of the exe in DIR with no settings file,
# started, its welcome text painted.
fresh_reader() {
    end_readers
    rm -rf "$2"
    mkdir -p "$2" && cp "$exe" "$2/" || return 1
    start_reader "$2/$exe_name"
    if ! await_title "$UNTITLED"; then
        fail "$1" "no window titled '$UNTITLED' within 30 s (windows: $(window_names))"
        return 1
    fi
    wait_for 5000 eval 'grab_view "$base/tmp-view.png"; [ "$(count_dark "$base/tmp-view.png")" -gt 0 ]'
}

open_count() { xdotool search --onlyvisible --name "^$OPEN_TITLE\$" 2>/dev/null | wc -l; }

# await_dialog: an open dialog is up and in the foreground; sets $dlg.
await_dialog() {
    wait_for 5000 eval 'dlg=$(find_window "$OPEN_TITLE"); [ -n "$dlg" ]' || return 1
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$OPEN_TITLE"
}

# cancel_dialogs: Escape to each open dialog until none is left.
cancel_dialogs() {
    local i
    for i in 1 2 3 4; do
        [ "$(open_count)" -eq 0 ] && return 0
        await_dialog
        xdotool key Escape 2>/dev/null
        wait_for 3000 eval '[ "$(open_count)" -eq 0 ]'
    done
    [ "$(open_count)" -eq 0 ]
}

# open_book NAME PATH: open_by_dialog, then the reader in the foreground
# again, ready for keys.
open_book() {
    open_by_dialog "$1" "$2" && await_foreground "Zorvaline - $(basename "$2")"
}

# no_message NAME TAG: no message box is up; one that is gets shot and
# closed, so the case can go on.
no_message() {
    local box
    box=$(find_window "$MESSAGE_TITLE")
    if [ -n "$box" ]; then
        shoot "$base/message-$2.png"
        fail "$1" "a window '$MESSAGE_TITLE' is up (see message-$2.png)"
        focus_on "$box"
        xdotool key Return 2>/dev/null
        wait_for 3000 eval '[ -z "$(find_window "$MESSAGE_TITLE")" ]'
        return 1
    fi
    ok "$1: no message"
}

# Toolbar buttons by their x in the panel; all are 24 high at y 1.
OPEN_X=5
SLOWER_X=95
AUTO_X=305
AUTO_W=50
click_button() { click_at $((PX + $1 + ${3:-24} / 2)) $((PY + 13)) ${2:+double}; }
grab_auto() { grab "$1" $((PX + AUTO_X)) $((PY + 1)) "$AUTO_W" 24; }

# ---- 1. the settings file held between two opens ------------------------------

case_settings_held() {
    local dir=$base/held-cfg flag=$base/release-cfg
    fresh_reader "settings held" "$dir" || return
    # A first open writes zorva.cfg, so there is a file to hold.
    open_book "settings held, first open" "$books/first.txt" || return
    stable grab_view "$base/view-first-top.png"
    if [ ! -f "$dir/zorva.cfg" ]; then
        fail "settings held set-up" "no zorva.cfg after a book was opened"
        return
    fi
    if ! hold "$dir/zorva.cfg" "$flag"; then
        fail "settings held set-up" "the helper could not hold zorva.cfg: $(cat "$base/holder.log")"
        return
    fi
    ok "settings held set-up: another program holds zorva.cfg, sharing nothing"
    page_on 3 "settings held, page the first book" "$base/view-first-left.png" || { release "$flag"; return; }
    open_book "settings held, open another book" "$books/second.txt" || { release "$flag"; return; }
    page_on 1 "settings held, page the second book" "$base/view-second-left.png" || { release "$flag"; return; }
    open_book "settings held, the first book again" "$books/first.txt" || { release "$flag"; return; }
    stable grab_view "$base/view-first-back.png"
    shoot "$base/settings-held-back.png"
    if same "$base/view-first-back.png" "$base/view-first-left.png"; then
        ok "settings held: the first book comes back at the page it was left at"
    else
        fail "settings held" "the first book came back $(same "$base/view-first-back.png" "$base/view-first-top.png" &&
            echo "at its top" || echo elsewhere), not at the page it was left at (see view-first-back.png)"
    fi
    no_message "settings held, after the opens" settings-held
    close_reader "settings held, close"
    release "$flag" || fail "settings held" "the helper did not let go: $(cat "$base/holder.log")"
}

# ---- 2. a book another program holds open -------------------------------------

case_book_held() {
    local dir=$base/held-book flag=$base/release-book
    fresh_reader "held book" "$dir" || return
    stable grab_view "$base/view-held-book-before.png"
    if ! hold "$books/held.txt" "$flag" shareread; then
        fail "held book set-up" "the helper could not hold held.txt: $(cat "$base/holder.log")"
        return
    fi
    ok "held book set-up: another program has held.txt open for writing, sharing reading"
    press ctrl+o
    if ! await_dialog; then
        fail "held book" "no window titled '$OPEN_TITLE' within 5 s of Ctrl+O"
        release "$flag"
        return
    fi
    if ! type_text "$(wine_path "$books/held.txt")"; then
        fail "held book" "the open dialog's name box never held the typed path"
        release "$flag"
        return
    fi
    xdotool key Return 2>/dev/null
    # Either the book's title or the message; whichever comes first.
    wait_for 5000 eval 'title_is "Zorvaline - held.txt" || [ -n "$(find_window "$MESSAGE_TITLE")" ]'
    shoot "$base/held-book.png"
    if ! no_message "held book, opened" held-book; then
        : # the message is the fault, and it is closed
    elif ! title_is "Zorvaline - held.txt"; then
        fail "held book" "no message, but the title is '$(xdotool getwindowname "$win" 2>/dev/null)'"
    else
        stable grab_view "$base/view-held-book.png"
        if same "$base/view-held-book.png" "$base/view-held-book-before.png" ||
            [ "$(count_dark "$base/view-held-book.png")" -lt 1000 ]; then
            fail "held book" "the title is the book's, but the view does not show its text"
        else
            ok "held book: it opens, title 'Zorvaline - held.txt', its text shown"
        fi
    fi
    close_reader "held book, close"
    release "$flag" || fail "held book" "the helper did not let go: $(cat "$base/holder.log")"
}

# ---- 5. double clicks on AUTO and on Open ---------------------------------------

case_double_clicks() {
    local dir=$base/double stopped=$base/auto-stopped.png running=$base/auto-running.png
    local now=$base/auto-now.png before=$base/view-auto-before.png after=$base/view-auto-after.png
    fresh_reader "double clicks" "$dir" || return
    open_book "double clicks, open a book" "$books/first.txt" || return

    # One click each way shows both pictures of AUTO.
    stable grab_auto "$stopped"
    click_button $AUTO_X "" $AUTO_W
    if ! wait_for 3000 eval 'grab_auto "$running"; ! same "$running" "$stopped"'; then
        fail "AUTO, one click" "the button's picture did not change (see $running)"
        return
    fi
    click_button $AUTO_X "" $AUTO_W
    if ! wait_for 3000 eval 'grab_auto "$now"; same "$now" "$stopped"'; then
        fail "AUTO, a second click" "the button does not show stopped again (see $now)"
        return
    fi
    ok "AUTO: one click starts auto-scroll and one stops it, each with its picture"

    stable grab_view "$before"
    click_button $AUTO_X double $AUTO_W
    # The button shows the last state it is put in; the view shows whether
    # the scroll runs.
    wait_for 3000 eval 'grab_auto "$now"; same "$now" "$running"'
    if observe "$before" "$after" 5000 && same "$now" "$running"; then
        ok "AUTO, a double click: auto-scroll runs and the button shows running"
    elif same "$now" "$stopped"; then
        fail "AUTO, a double click" "the button shows stopped and the page stands still: it toggled twice"
    else
        fail "AUTO, a double click" "the button shows $(same "$now" "$running" && echo running || echo neither picture) and the view $(same "$before" "$after" && echo "stands still" || echo moves)"
    fi
    # Stopped again for the next steps.
    grab_auto "$now"
    same "$now" "$running" && click_button $AUTO_X "" $AUTO_W
    wait_for 3000 eval 'grab_auto "$now"; same "$now" "$stopped"'

    # A quick double click on Open: one dialog, and once it is cancelled the
    # reader takes keys again with nothing left to open.
    click_button $OPEN_X double
    if ! await_dialog; then
        fail "Open, a double click" "no window titled '$OPEN_TITLE' within 5 s"
        return
    fi
    shoot "$base/open-double.png"
    xdotool key Escape 2>/dev/null
    if ! wait_for 3000 eval '[ "$(open_count)" -eq 0 ]'; then
        shoot "$base/open-double-left.png"
        fail "Open, a double click" "one Escape left an open dialog up: a second dialog was opened (see open-double-left.png)"
        cancel_dialogs
        return
    fi
    # A page turn shows that the reader has handled everything the double
    # click queued; only then can no second dialog be on its way.
    await_foreground "Zorvaline - first.txt"
    stable grab_view "$before"
    press Next
    observe "$before" "$after" 3000
    if [ "$(open_count)" -ne 0 ]; then
        fail "Open, a double click" "a second open dialog came after the first was cancelled"
        cancel_dialogs
    elif same "$before" "$after"; then
        fail "Open, a double click" "after the dialog was cancelled, Next did not turn the page"
    else
        ok "Open, a double click: one dialog; cancelled, the reader turns pages again"
    fi
}

# ---- 6. the keys after a toolbar button ----------------------------------------

case_space_after_open() {
    local dir=$base/space before=$base/view-space-before.png after=$base/view-space-after.png
    fresh_reader "Space after Open" "$dir" || return
    open_book "Space after Open, open a book" "$books/first.txt" || return
    stable grab_view "$before"
    click_button $OPEN_X
    if ! await_dialog; then
        fail "Space after Open" "no window titled '$OPEN_TITLE' within 5 s of a click on Open"
        return
    fi
    xdotool key Escape 2>/dev/null
    if ! wait_for 3000 eval '[ "$(open_count)" -eq 0 ]'; then
        fail "Space after Open" "the dialog did not close on Escape"
        cancel_dialogs
        return
    fi
    await_foreground "Zorvaline - first.txt"
    press space
    wait_for 3000 eval '[ "$(open_count)" -ne 0 ] || { grab_view "$after"; ! same "$before" "$after"; }'
    if [ "$(open_count)" -ne 0 ]; then
        shoot "$base/space-after-open.png"
        fail "Space after Open" "Space pressed Open again: a new open dialog is up (see space-after-open.png)"
        cancel_dialogs
    elif same "$before" "$after"; then
        fail "Space after Open" "Space neither turned the page nor opened anything"
    else
        ok "Space after Open: the dialog cancelled, Space turns the page"
    fi

    # Slower at the slowest level changes nothing; the keys still go to the page.
    press --repeat 70 --delay 10 Left
    stable grab_view "$before"
    click_button $SLOWER_X
    press space
    if observe "$before" "$after" 3000; then
        ok "Space after Slower at the slowest level: the page turns"
    else
        fail "Space after Slower at the slowest level" "the page stands still: Space went to the button"
    fi

    # A click in the page's lower half turns it, and gives the keys back to it.
    stable grab_view "$before"
    click_button $SLOWER_X
    click_at $((VX + VW / 2)) $((VY + VH - 10))
    if ! observe "$before" "$after" 3000; then
        fail "a click in the page" "the click in the page's lower half did not turn it"
        return
    fi
    mv -f "$after" "$before"
    press space
    if observe "$before" "$after" 3000; then
        ok "Space after Slower and a click in the page: the page turns"
    else
        fail "Space after Slower and a click in the page" "the page stands still: the click did not take the keys back"
    fi
}

# ---- 7. a window closed maximised ----------------------------------------------

# placement_of: the reader window's show command in $SHOW (1 normal, 3
# maximised) and the work area of its monitor in WORK_L WORK_T WORK_R WORK_B.
placement_of() {
    local out title
    title=$(xdotool getwindowname "$win" 2>/dev/null) || return 1
    out=$(probe placement "$title") || return 1
    read -r _ SHOW _ WORK_L WORK_T WORK_R WORK_B <<<"$out"
    [ -n "$WORK_B" ]
}

# shown_as SHOW: waits until the window's show command is SHOW; then its
# rectangles are in the layout's variables.
shown_as() {
    local want=$1
    wait_for 5000 eval 'placement_of && [ "$SHOW" = "$want" ]' && layout
}

# saved_placement CFG: "FLAGS LEFT TOP RIGHT BOTTOM" from CFG's fixed part.
saved_placement() {
    python3 -c 'import struct, sys; b = open(sys.argv[1], "rb").read()
print(*struct.unpack_from("<I", b, 117), *struct.unpack_from("<4i", b, 125))' "$1"
}

# A person maximises the window with its button and closes it so: the next
# start must give the window the place that button gives it, with the close
# box and the scroll bar's lower arrow on the screen, and keep the restored
# rectangle for the restore button.
case_closed_maximised() {
    local dir=$base/maximised name="closed maximised" started client saved
    fresh_reader "$name" "$dir" || return
    probe show "$UNTITLED" maximize
    if ! shown_as 3; then
        fail "$name, set-up" "the window is not maximised 5 s after SW_MAXIMIZE (show $SHOW)"
        return
    fi
    close_reader "$name, the first run closed maximised" || return
    # Moved away from the corner before it was maximised, as a person may.
    python3 -c 'import struct, sys; b = bytearray(open(sys.argv[1], "rb").read()); struct.pack_into("<4i", b, 125, 40, 30, 520, 410); open(sys.argv[1], "wb").write(b)' "$dir/zorva.cfg"
    saved=$(saved_placement "$dir/zorva.cfg")
    if [ $(( ${saved%% *} & 8 )) -eq 0 ]; then
        fail "$name, set-up" "the file does not say maximised (flags and rectangle: $saved)"
        return
    fi
    ok "$name, set-up: saved as maximised, restored rectangle ${saved#* }"

    start_reader "$dir/$exe_name"
    if ! await_title "$UNTITLED"; then
        fail "$name, start" "no window titled '$UNTITLED' within 30 s (windows: $(window_names))"
        return
    fi
    if ! shown_as 3; then
        fail "$name, start" "the window does not start maximised (show $SHOW)"
        return
    fi
    started="$X $Y $WIDTH $HEIGHT" client="$CX $CY $CW $CH"
    shoot "$base/maximised-start.png"
    if [ "$(close_box_x "$X" "$Y" "$WIDTH")" -lt "$WORK_R" ] && [ $((CX + CW)) -le "$WORK_R" ] &&
        [ $((CY + CH)) -le "$WORK_B" ] && [ "$CX" -ge "$WORK_L" ] && [ "$CY" -ge "$WORK_T" ]; then
        ok "$name, start: the close box and the whole client area on the monitor ($WORK_L $WORK_T $WORK_R $WORK_B)"
    else
        fail "$name, start" "window $started, client $client: the close box or the scroll bar's lower arrow lies off the monitor's work area $WORK_L $WORK_T $WORK_R $WORK_B (see maximised-start.png)"
    fi

    # The same window restored, then maximised as its button does it.
    probe show "$UNTITLED" restore
    if ! shown_as 1; then
        fail "$name, restore" "the window is not restored 5 s after SW_RESTORE (show $SHOW)"
        return
    fi
    if [ "$X $Y $WIDTH $HEIGHT" = "40 30 480 380" ]; then
        ok "$name, restore: back at the saved rectangle, 40 30, 480 x 380"
    else
        fail "$name, restore" "the restored window is at $X $Y, $WIDTH x $HEIGHT"
    fi
    probe show "$UNTITLED" maximize
    if ! shown_as 3; then
        fail "$name, maximise" "the window is not maximised 5 s after SW_MAXIMIZE (show $SHOW)"
        return
    fi
    if [ "$X $Y $WIDTH $HEIGHT" = "$started" ] && [ "$CX $CY $CW $CH" = "$client" ]; then
        ok "$name: the start put the window where SW_MAXIMIZE does ($started, client $client)"
    else
        fail "$name" "started at $started (client $client), SW_MAXIMIZE puts it at $X $Y $WIDTH $HEIGHT (client $CX $CY $CW $CH)"
    fi
    # Minimised and restored, a maximised window comes back maximised.
    probe show "$UNTITLED" minimize
    if ! shown_as 2; then
        fail "$name, minimise" "the window is not minimised 5 s after SW_MINIMIZE (show $SHOW)"
        return
    fi
    probe show "$UNTITLED" restore
    if shown_as 3 && [ "$X $Y $WIDTH $HEIGHT" = "$started" ]; then
        ok "$name, minimised and restored: maximised again"
    else
        fail "$name, minimised and restored" "show $SHOW at $X $Y $WIDTH $HEIGHT, not maximised at $started"
        return
    fi
    close_reader "$name, closed maximised again" || return
    saved=$(saved_placement "$dir/zorva.cfg")
    if [ "$saved" = "$(( ${saved%% *} | 8 )) 40 30 520 410" ]; then
        ok "$name, saved again: maximised, restored rectangle 40 30 520 410"
    else
        fail "$name, saved again" "flags and rectangle are $saved"
    fi
}

# ---- run ----------------------------------------------------------------------

blackbox_session blackbox-people
books=$base/books
mkdir -p "$books" || exit 1
make_book "$books/first.txt" 400 First
make_book "$books/second.txt" 300 Second
make_book "$books/held.txt" 200 Held

case_settings_held
case_book_held
case_double_clicks
case_space_after_open
case_closed_maximised
rm -f "$base"/tmp-*.png

cleanup
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-people: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
