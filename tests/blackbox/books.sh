#!/usr/bin/env bash
# Black-box test of books and what the reader remembers about them: runs the
# real exe under Wine on a private Xvfb, opens books through the real open
# dialog and the File menu's recent list, closes and restarts the program,
# and judges by window titles, screenshot pixels and the bytes of the
# settings file zorva.cfg beside the exe.
#
#   tests/blackbox/books.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session (default build/wine, shared with the other
# Wine tests). Books, the app folder and screenshots go to
# WORKDIR/blackbox-books/. Each check prints "ok NAME" or "FAIL NAME: why";
# the exit status is 0 only when every check passed.

. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox-books EXE:exe -- "$@"

UNTITLED='Zorvaline - Без имени'
OPEN_TITLE='Открыть'
MESSAGE_TITLE='Сообщение от Zorvaline'
# A Cyrillic file name, so that the title and the settings file show whether
# it passes through the Windows-1251 interfaces intact.
BOOK1='Книга.txt'
BOOK2='koi8.txt'

# ---- books --------------------------------------------------------------------

# Hard-wrapped Russian prose in numbered paragraphs, so that every page
# looks different; only characters that both Windows-1251 and KOI8-R have.
make_book_text() {
    LC_ALL=C awk 'BEGIN {
        n = split("дом лес река город поле ночь утро дорога письмо окно сад море степь гора мост песня книга слово ветер снег огонь тень звезда берег голос память дождь время путь сердце", nouns, " ")
        m = split("шёл видел слушал помнил ждал искал нашёл писал читал знал любил встретил оставил открыл", verbs, " ")
        k = split("тихий старый новый дальний светлый тёмный высокий долгий белый синий холодный ясный", adjs, " ")
        seed = 7
        for (p = 1; p <= 80; p++) {
            if (p % 12 == 1) printf "Глава %d\r\n\r\n", int(p / 12) + 1
            lines = 3 + p % 4
            for (l = 0; l < lines; l++) {
                s = (l == 0 ? "  " : "") "Строка " (p * 10 + l)
                while (length(s) < 90) {
                    seed = (seed * 1103515245 + 12345) % 2147483648
                    w = int(seed / 65536)
                    s = s " " adjs[w % k + 1] " " nouns[int(w / 16) % n + 1] " " verbs[int(w / 256) % m + 1]
                }
                printf "%s%s\r\n", s, (l == lines - 1 ? "." : ",")
            }
        }
    }'
}

# ---- the settings file -----------------------------------------------------

# check_cfg NAME RECORDS RECENT: RECORDS is a list of "FILE:OFFSET" (OFFSET a
# number or "+", meaning more than 0 and inside the book), RECENT a list of
# files, most recent first. The fixed part must hold its constants and the
# built-in options; the table and the list must be exactly as given.
check_cfg() {
    local name=$1 records=$2 recent=$3 cfg=$app_dir/zorva.cfg out why= record file off size
    local want got i=0 tag gname gsize goff ghead gextra
    if [ ! -f "$cfg" ]; then
        fail "$name" "no zorva.cfg beside the exe"
        return
    fi
    out=$(decode_cfg "$cfg" 2>&1) || {
        fail "$name" "zorva.cfg does not decode: $(tail -n 1 <<<"$out")"
        return
    }
    tag=${name// /-}
    cp "$cfg" "$base/$tag.cfg"
    printf '%s\n' "$out" >"$base/$tag.decoded"
    field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' <<<"$out"; }
    [ "$(field magic)" = "$(printf 'Zorvaline cfg' | od -An -v -tx1 | tr -d ' \n')" ] ||
        why+=" magic is $(field magic);"
    [ "$(field consts)" = "100 1 1 180 12" ] || why+=" dwords at 13..29 are $(field consts);"
    [ "$(field stdname)" = "$(hex1251 'Стандартный')00" ] || why+=" name field at 33 is $(field stdname);"
    # Built-in options: only the reopening of the last book is on.
    [ "$(field flags)" = 1 ] || why+=" option flags are $(field flags), expected 1;"
    [ "$(field rect)" = "0 0 600 300" ] || why+=" window rectangle is $(field rect);"
    [ "$(field records)" = "$(wc -w <<<"$records")" ] ||
        why+=" $(field records) position records, expected $(wc -w <<<"$records");"
    for record in $records; do
        file=${record%%:*} off=${record#*:}
        i=$((i + 1))
        size=$(stat -c %s "$base/$file.keep")
        got=$(awk -v i=$i '$1 == "record" && ++n == i' <<<"$out")
        read -r _ gname gsize goff ghead gextra <<<"$got"
        [ "$gname" = "$(hex1251 "$file")" ] || why+=" record $i names $gname, not $file;"
        [ "$gsize" = "$size" ] || why+=" record $i ($file) has size $gsize, the book has $size bytes;"
        [ "$ghead" = $((12 + $(hex1251 "$file" | wc -c) / 2)) ] || why+=" record $i head length $ghead;"
        [ "$gextra" = 0 ] || why+=" record $i extra count $gextra;"
        if [ "$off" = + ]; then
            { [ "${goff:-0}" -gt 0 ] && [ "$goff" -lt "$size" ]; } || why+=" record $i ($file) offset $goff, expected inside the book past 0;"
        else
            [ "$goff" = "$off" ] || why+=" record $i ($file) offset $goff, expected $off;"
        fi
    done
    [ "$(field recent)" = "$(wc -w <<<"$recent")" ] ||
        why+=" $(field recent) recent entries, expected $(wc -w <<<"$recent");"
    i=0
    for file in $recent; do
        i=$((i + 1))
        got=$(awk -v i=$i '$1 == "entry" && ++n == i { print $2 }' <<<"$out")
        want=$(hex1251 "$(wine_path "$base/$file")")
        [ "$got" = "$want" ] || why+=" recent entry $i is $got, expected the path of $file;"
    done
    # Each save writes from the first byte and the content only grew here,
    # so nothing may follow the recent block.
    [ "$(field end)" = "$(field length)" ] || why+=" file is $(field length) bytes, its content ends at $(field end);"
    if [ -z "$why" ]; then
        ok "$name: zorva.cfg holds the constants, records ($records) and recent list ($recent)"
    else
        why=${why# }
        fail "$name" "${why%;} (decoded in $base/$tag.decoded)"
    fi
    unset -f field
}

# ---- driving ------------------------------------------------------------------

# open_file_menu SHOT BOX: a click on "Файл" at the menu bar's left opens
# the File menu with no item highlighted (F10 and Down would highlight the
# first one, white on blue, which hides its text from the dark-pixel count).
# SHOT is the screen with the menu open and BOX the pop-up alone, found as
# what differs from the screen before, below the menu bar. Leaves it open.
open_file_menu() {
    local before=$base/tmp-before.png shot=$1 y0 box w h x y rest
    stable shoot "$before"
    layout
    y0=$CY
    click_at $((CX + 12)) $(((Y + FRAME + CAPTION_H + CY) / 2))
    wait_for 3000 eval 'shoot "$shot"; box=$(popup_box "$before" "$shot"); [ "${box%%x*}" -gt 20 ]' || return 1
    stable shoot "$shot"
    box=$(popup_box "$before" "$shot")
    w=${box%%x*} rest=${box#*x}
    h=${rest%%+*} rest=${rest#*+}
    x=${rest%%+*} y=$((${rest#*+} + y0))
    crop "$shot" "$x" "$y" "$w" "$h" "$2"
    MENU_BOX="${w}x${h}+${x}+${y}"
    rm -f "$before"
}

# popup_box BEFORE AFTER: what changed below the menu bar, relative to it.
popup_box() {
    convert "$1" "$2" -crop "1024x$((768 - y0))+0+$y0" +repage \
        -compose difference -composite -format %@ info: 2>/dev/null
}

# Escape leaves the pop-up, a second one the menu bar; done once the window
# looks as before the menu.
close_menu() {
    local i plain=$1
    for i in 1 2 3 4; do
        xdotool key Escape 2>/dev/null
        wait_for 600 eval 'grab_below_caption "$base/tmp-now.png"; same "$base/tmp-now.png" "$plain"' && break
    done
    rm -f "$base/tmp-now.png"
}

# menu_choose N TAG: the Nth item of the open File menu, "Открыть..." being 1;
# the first Down highlights it, the keyboard skips separators.
menu_choose() {
    local i
    # The menu's own loop takes the keys in order from the queue.
    for i in $(seq "$1"); do xdotool key Down 2>/dev/null; done
    shoot "$base/menu-choice-$2.png"
    xdotool key Return 2>/dev/null
}

# open_by_dialog FILE TAG: Ctrl+O, the file's full Wine path typed into the
# dialog's name box (which starts selected, so typing replaces it), Enter.
open_by_dialog() {
    local dlg
    press ctrl+o
    if ! wait_for 5000 eval 'dlg=$(find_window "$OPEN_TITLE"); [ -n "$dlg" ]'; then
        fail "open $1" "no window titled '$OPEN_TITLE' within 5 s of Ctrl+O"
        return 1
    fi
    # Keys reach the dialog only once Wine has given it the focus.
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$OPEN_TITLE"
    shoot "$base/dialog-$2.png"
    if ! type_text "$(wine_path "$base/$1")"; then
        fail "open $1" "the dialog's name box never held the typed path"
        return 1
    fi
    shoot "$base/dialog-$2-typed.png"
    xdotool key Return 2>/dev/null
    if ! wait_for 5000 eval '[ -z "$(find_window "$OPEN_TITLE")" ]'; then
        fail "open $1" "the dialog did not close on Enter"
        return 1
    fi
}

# expect_message NAME TAG TITLE VIEW PERCENT: a failed open shows the
# message box; Enter closes it, and the reader keeps TITLE and the page
# (VIEW and PERCENT are the images from before the attempt).
expect_message() {
    local name=$1 tag=$2 title=$3 view=$4 percent=$5 box
    if wait_for 5000 eval 'box=$(find_window "$MESSAGE_TITLE"); [ -n "$box" ]'; then
        ok "$name: a window '$MESSAGE_TITLE' appears"
        await_focus "$box" || focus_on "$box"
        await_foreground "$MESSAGE_TITLE"
        shoot "$base/message-$tag.png"
        xdotool key Return 2>/dev/null
        if wait_for 3000 eval '[ -z "$(find_window "$MESSAGE_TITLE")" ]'; then
            ok "$name: Enter closes the message"
        else
            fail "$name" "the message did not close on Enter"
            xdotool key --window "$box" Return 2>/dev/null
            wait_for 3000 eval '[ -z "$(find_window "$MESSAGE_TITLE")" ]'
        fi
    else
        fail "$name" "no window titled '$MESSAGE_TITLE' within 5 s"
        shoot "$base/message-$tag.png"
    fi
    await_foreground "$title"
    stable grab_view "$base/view-after-$tag.png"
    stable grab_percent "$base/percent-after-$tag.png"
    shoot "$base/after-$tag.png"
    if title_is "$title"; then
        ok "$name: title stays '$title'"
    else
        fail "$name" "title became '$(xdotool getwindowname "$win")'"
    fi
    check_same "$name: the page stays" "$base/view-after-$tag.png" "$view"
    check_same "$name: the percent readout stays" "$base/percent-after-$tag.png" "$percent"
}

# check_same NAME IMAGE REF: IMAGE is pixel-identical to REF.
check_same() {
    if same "$2" "$3"; then
        ok "$1"
    else
        fail "$1" "$(diff_count "$2" "$3") pixels differ ($2 vs $3)"
    fi
}

# ---- run ------------------------------------------------------------------------

blackbox_session blackbox-books
# The reader keeps zorva.cfg beside the exe; a private copy starts without one.
app_dir=$base/app
mkdir -p "$app_dir" || exit 1
cp "$exe" "$app_dir/" || exit 1
app=$app_dir/$(basename "$exe")

make_book_text >"$base/book.utf8.txt"
iconv -f UTF-8 -t CP1251 "$base/book.utf8.txt" >"$base/$BOOK1" || exit 1
iconv -f UTF-8 -t KOI8-R "$base/book.utf8.txt" >"$base/$BOOK2" || exit 1
# Copies to compare sizes with after a book has been deleted.
cp "$base/$BOOK1" "$base/$BOOK1.keep"
cp "$base/$BOOK2" "$base/$BOOK2.keep"
echo "books: $BOOK1 and $BOOK2, $(wc -l <"$base/$BOOK1") lines, $(stat -c %s "$base/$BOOK1") bytes each"

run_all() {
    local n shot

    # -- first start, no settings file
    start_reader "$app"
    if ! await_title "$UNTITLED"; then
        fail "first start" "no window titled '$UNTITLED' within 30 s"
        return
    fi
    ok "first start: window '$UNTITLED'"
    wait_for 5000 eval 'grab_view "$base/view-welcome.png"; [ "$(count_dark "$base/view-welcome.png")" -gt 0 ]'
    stable grab_view "$base/view-welcome.png"
    shoot "$base/first-start.png"
    if [ -e "$app_dir/zorva.cfg" ]; then
        fail "first start" "zorva.cfg exists before any book was opened"
    else
        ok "first start: no zorva.cfg yet"
    fi
    stable grab_below_caption "$base/tmp-plain.png"
    if open_file_menu "$base/menu-first.png" "$base/menu-first-box.png"; then
        n=$(dark_bands "$base/menu-first-box.png" | wc -l)
        if [ "$n" -eq 2 ]; then
            ok "first start: File menu ($MENU_BOX) has two lines of text, 'Открыть' and 'Выход'"
        else
            fail "first start menu" "$n lines of text in the File menu ($MENU_BOX), expected 2"
        fi
        close_menu "$base/tmp-plain.png"
    else
        fail "first start menu" "a click on 'Файл' opened no pop-up"
    fi

    # -- a typed name of a file that does not exist: the message, and no
    # settings file, since nothing is saved before a book file is open
    stable grab_percent "$base/percent-welcome.png"
    open_by_dialog "no-such-book.txt" missing || return
    expect_message "typed missing name" missing "$UNTITLED" "$base/view-welcome.png" "$base/percent-welcome.png"
    if [ -e "$app_dir/zorva.cfg" ]; then
        fail "typed missing name" "zorva.cfg was written although no book was opened"
    else
        ok "typed missing name: still no zorva.cfg"
    fi

    # -- open the first book through the dialog
    open_by_dialog "$BOOK1" first || return
    if await_title "Zorvaline - $BOOK1" 5000; then
        ok "open by dialog: title 'Zorvaline - $BOOK1'"
    else
        fail "open by dialog" "title is '$(xdotool getwindowname "$win")', expected 'Zorvaline - $BOOK1'"
        return
    fi
    observe "$base/view-welcome.png" "$base/view-book-top.png" 3000
    stable grab_percent "$base/percent-top.png"
    shoot "$base/book-opened.png"
    n=$(count_dark "$base/view-book-top.png")
    if same "$base/view-book-top.png" "$base/view-welcome.png"; then
        fail "book text" "the view still shows the welcome text"
    elif [ "$n" -lt 2000 ]; then
        fail "book text" "only $n dark pixels in the view"
    else
        ok "book text shown ($n dark pixels in the view)"
    fi

    # -- page on, then close
    cp "$base/view-book-top.png" "$base/tmp-prev.png"
    for n in 1 2 3; do
        press Next
        if ! observe "$base/tmp-prev.png" "$base/view-next-$n.png" 3000; then
            fail "page down" "Next number $n did not change the view"
            return
        fi
        cp "$base/view-next-$n.png" "$base/tmp-prev.png"
    done
    ok "page down: three Next keys each showed a new page"
    cp "$base/view-next-3.png" "$base/view-paged.png"
    stable grab_percent "$base/percent-paged.png"
    shoot "$base/book-paged.png"
    if same "$base/percent-paged.png" "$base/percent-top.png"; then
        fail "percent readout" "the readout did not change after paging"
    else
        ok "percent readout changed after paging"
    fi
    close_reader "close after paging" || return
    check_cfg "settings after the first run" "$BOOK1:+" "$BOOK1"
    first_offset=$(awk '$1 == "record" { print $4; exit }' "$base/settings-after-the-first-run.decoded" 2>/dev/null)

    # -- start again: the book comes back by itself at the same page
    start_reader "$app"
    # The book is opened before the message loop starts, but the window is
    # visible a moment earlier as "Без имени"; past that moment it is a fault.
    wait_for 30000 eval '[ -n "$(xdotool search --onlyvisible --name "^Zorvaline - " 2>/dev/null)" ] || ! _zorva_alive "$reader_pid"'
    if await_title "Zorvaline - $BOOK1" 5000; then
        ok "restart: '$BOOK1' reopened by itself"
    else
        fail "restart" "the window is not titled 'Zorvaline - $BOOK1' 5 s after it appeared (titles: $(xdotool search --onlyvisible --name Zorvaline getwindowname %@ 2>/dev/null | tr '\n' ' '))"
        return
    fi
    wait_for 5000 eval 'grab_view "$base/view-restart.png"; [ "$(count_dark "$base/view-restart.png")" -gt 0 ]'
    stable grab_view "$base/view-restart.png"
    stable grab_percent "$base/percent-restart.png"
    shoot "$base/restart.png"
    check_same "restart: the same page as before closing" "$base/view-restart.png" "$base/view-paged.png"
    check_same "restart: the same percent readout" "$base/percent-restart.png" "$base/percent-paged.png"

    # -- the File menu shows the book below "Выход"
    stable grab_below_caption "$base/tmp-plain.png"
    if open_file_menu "$base/menu-recent.png" "$base/menu-recent-box.png"; then
        check_menu "File menu with one recent book" "$base/menu-recent-box.png" 3
        close_menu "$base/tmp-plain.png"
    else
        fail "File menu with one recent book" "a click on 'Файл' opened no pop-up"
    fi

    # -- the KOI8-R book: found by itself, then re-encoded
    open_by_dialog "$BOOK2" second || return
    if await_title "Zorvaline - $BOOK2" 5000; then
        ok "open by dialog: title 'Zorvaline - $BOOK2'"
    else
        fail "open by dialog" "title is '$(xdotool getwindowname "$win")', expected 'Zorvaline - $BOOK2'"
        return
    fi
    observe "$base/view-restart.png" "$base/view-koi-found.png" 3000
    stable grab_percent "$base/percent-koi-found.png"
    shoot "$base/koi-found.png"
    check_same "KOI8-R book found by itself: the Windows-1251 book's page" \
        "$base/view-koi-found.png" "$base/view-book-top.png"
    check_same "KOI8-R book opens at its top: same percent as the first book's top" \
        "$base/percent-koi-found.png" "$base/percent-top.png"
    encoding_steps

    # -- back to the first book through the recent list
    stable grab_below_caption "$base/tmp-plain.png"
    if ! open_file_menu "$base/menu-two.png" "$base/menu-two-box.png"; then
        fail "File menu with two recent books" "a click on 'Файл' opened no pop-up"
        return
    fi
    check_menu "File menu with two recent books" "$base/menu-two-box.png" 4
    # Открыть, Выход, then the recent items: the first book is now second.
    menu_choose 4 reopen
    if await_title "Zorvaline - $BOOK1" 5000; then
        ok "recent list: '$BOOK1' reopened"
    else
        fail "recent list" "title is '$(xdotool getwindowname "$win")', expected 'Zorvaline - $BOOK1'"
        return
    fi
    observe "$base/view-koi-k2.png" "$base/view-reopened.png" 3000
    stable grab_percent "$base/percent-reopened.png"
    shoot "$base/reopened.png"
    check_same "recent list: back at the saved page" "$base/view-reopened.png" "$base/view-paged.png"
    check_same "recent list: the saved page's percent readout" "$base/percent-reopened.png" "$base/percent-paged.png"

    # -- a recent book whose file is gone
    rm -f "$base/$BOOK2"
    stable grab_below_caption "$base/tmp-plain.png"
    if ! open_file_menu "$base/menu-gone.png" "$base/menu-gone-box.png"; then
        fail "missing book" "a click on 'Файл' opened no pop-up"
        return
    fi
    menu_choose 4 gone
    expect_message "missing book" gone "Zorvaline - $BOOK1" "$base/view-reopened.png" "$base/percent-reopened.png"

    # -- the end: both books recorded, the missing one keeps its recent slot
    close_reader "final close" || return
    check_cfg "settings at the end" "$BOOK1:${first_offset:-+} $BOOK2:0" "$BOOK1 $BOOK2"
}

# check_menu NAME BOX LINES: the pop-up holds LINES lines of text (the two
# fixed items plus one per recent book), and each line below "Выход" is a
# full path: wider than the widest line of the first start's menu
# ("Открыть..." with its "Ctrl+O"), which also makes the pop-up larger.
check_menu() {
    local name=$1 box=$2 want=$3 bands n fw fh w h fixed narrow
    bands=$(dark_bands "$box")
    n=$(wc -l <<<"$bands")
    fw=$(identify -format %w "$base/menu-first-box.png") fh=$(identify -format %h "$base/menu-first-box.png")
    w=$(identify -format %w "$box") h=$(identify -format %h "$box")
    fixed=$(dark_bands "$base/menu-first-box.png" | awk '$3 > m { m = $3 } END { print m + 0 }')
    narrow=$(awk -v f="$fixed" 'NR > 2 && $3 <= f { printf " %d (%d px)", NR, $3 }' <<<"$bands")
    if [ "$n" -ne "$want" ]; then
        fail "$name" "$n lines of text in the pop-up ($MENU_BOX), expected $want (see $box)"
    elif [ "$h" -le "$fh" ] || [ "$w" -le "$fw" ]; then
        fail "$name" "pop-up is ${w}x${h}, not larger than the ${fw}x${fh} of the fixed items"
    elif [ -n "$narrow" ]; then
        fail "$name" "line(s)$narrow below 'Выход' no wider than the fixed items' $fixed px: no path there"
    else
        ok "$name: $n lines of text, the recent ones $(awk 'NR > 2 { printf "%s%d", s, $3; s = "/" }' <<<"$bands") px wide against $fixed; pop-up ${w}x${h} against ${fw}x${fh}"
    fi
}

# Re-encoding the KOI8-R book at its top. Each key reads the file again, so
# A twice gives the same raw bytes and K the readable page.
ENCODING_STEPS="
koi-a    |a |raw                 |ANSI shows the raw bytes
koi-k1   |k |same:view-book-top  |KOI8R shows the Windows-1251 book's page
koi-s    |s |other               |ASCII shows yet another text
koi-a2   |a |same:view-koi-a     |ANSI shows the raw bytes again
koi-k2   |k |same:view-book-top  |KOI8R after ANSI is readable again
"

# check_new_text KEY WHAT VIEW PAGE...: the view holds text, and none of
# the pages given.
check_new_text() {
    local key=$1 what=$2 view=$3 page
    shift 3
    for page in "$@"; do
        if same "$view" "$page"; then
            fail "key $key" "$what: the view equals $(basename "$page")"
            return
        fi
    done
    if [ "$(count_dark "$view")" -lt 2000 ]; then
        fail "key $key" "$what: hardly any text in the view"
    else
        ok "key $key: $what"
    fi
}

encoding_steps() {
    local name key expect what prev=$base/view-koi-found.png out
    while IFS='|' read -r name key expect what; do
        name=${name// /} key=${key// /} expect=${expect// /}
        what=$(sed 's/ *$//' <<<"$what")
        [ -n "$name" ] || continue
        out=$base/view-$name.png
        press "$key"
        # Re-encoding may leave the view as it was (A after A); give it time.
        observe "$prev" "$out" 2000 || stable grab_view "$out"
        shoot "$base/$name.png"
        case $expect in
        same:*)
            check_same "key $key: $what" "$out" "$base/${expect#same:}.png" ;;
        raw)
            check_new_text "$key" "$what" "$out" "$base/view-book-top.png" ;;
        other)
            check_new_text "$key" "$what" "$out" "$base/view-koi-a.png" "$base/view-book-top.png" ;;
        esac
        if ! title_is "Zorvaline - $BOOK2"; then
            fail "key $key" "title became '$(xdotool getwindowname "$win")'"
        fi
        prev=$out
    done <<<"$ENCODING_STEPS"
}

run_all
if [ -n "$reader_pid" ] && _zorva_alive "$reader_pid"; then
    shoot "$base/left-running.png"
    fail "end" "the reader was still running at the end (see left-running.png)"
fi
rm -f "$base"/tmp-*.png

wine_session_stop
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox-books: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $base)"
[ "$failed" -eq 0 ]
