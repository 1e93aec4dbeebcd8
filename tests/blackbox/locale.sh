#!/usr/bin/env bash
# Black-box run of the real exe under a locale whose code page is not
# Windows-1251 (en_US.UTF-8 unless ZORVA_LOCALE says otherwise): what the
# program shows is read back from outside with the wide calls (zorva_probe
# texts) and compared with its Russian strings, and a Russian phrase typed
# into the find dialog is found and highlighted.
#
#   tests/blackbox/locale.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session and its prefix, made under that locale
# (default build/wine-en; a prefix keeps the locale it was made under). The
# app folder, the book and the screenshots go to WORKDIR/blackbox-locale/.
# Each check prints "ok NAME" or "FAIL NAME: why"; the exit status is 0 only
# when no check failed. A case is a function named in CASES below.

. "$(dirname "$0")/lib.sh"
export ZORVA_LOCALE=${ZORVA_LOCALE:-en_US.UTF-8}
[ $# -ge 2 ] || set -- "$@" "$root/build/wine-en"
blackbox_begin blackbox-locale EXE:exe -- "$@"

UNTITLED='Zorvaline - Без имени'
FIND_TITLE='Поиск'
MESSAGE_TITLE='Сообщение от Zorvaline'

# texts TITLE: the window's title, then its children's texts, one a line.
texts() { probe texts "$1" | iconv -f CP1251 -t UTF-8; }

# shows NAME TITLE WANT: the window titled TITLE (found through X) has, read
# with the wide calls, the title TITLE and a child whose text is WANT.
shows() {
    local got
    got=$(texts "$2") || { fail "$1" "zorva_probe found no window '$2'"; return 1; }
    if [ "$(head -n 1 <<<"$got")" != "$2" ]; then
        fail "$1" "the title read wide is '$(head -n 1 <<<"$got")', not '$2'"
        return 1
    fi
    if [ -n "${3:-}" ] && ! tail -n +2 <<<"$got" | grep -qxF -- "$3"; then
        fail "$1" "no text '$3' in '$2' (it holds: $(tail -n +2 <<<"$got" | tr '\n' '|'))"
        return 1
    fi
    ok "$1: '$2'${3:+ shows '$3'}"
}

# The book: "тихий омут" across the line break after line 150.
make_pond_book() {
    awk 'BEGIN {
        for (i = 1; i <= 300; i++) {
            if (i == 150)
                printf "Строка %d, за мельницей лежит тихий\r\nомут, и в нём водятся черти\r\n", i
            else
                printf "Строка %d, дорога идёт мимо старой мельницы к реке\r\n", i
        }
    }' | iconv -f UTF-8 -t CP1251 >"$1"
}

# find_typed TEXT: Ctrl+F, TEXT typed into the box, Enter; false when the
# dialog never came or kept the text.
find_typed() {
    local dlg=
    press ctrl+f
    if ! wait_for 5000 eval 'dlg=$(find_window "$FIND_TITLE"); [ -n "$dlg" ]'; then
        fail "ctrl+f" "no window titled '$FIND_TITLE' within 5 s (windows: $(window_names))"
        return 1
    fi
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$FIND_TITLE"
    shows "find dialog" "$FIND_TITLE"
    type_text "$1" || { fail "typing" "the find box never held '$1'"; return 1; }
    xdotool key Return 2>/dev/null
    wait_for 3000 eval '[ -z "$(find_window "$FIND_TITLE")" ]' ||
        { fail "enter" "the window '$FIND_TITLE' stayed up"; return 1; }
}

case_untitled_title() {
    start_reader "$base/app/$exe_name"
    if ! await_title "$UNTITLED"; then
        fail "start" "no window titled '$UNTITLED' within 30 s (windows: $(window_names))"
        return
    fi
    shows "title" "$UNTITLED"
    close_reader "close"
}

case_find_and_message() {
    local book=$base/pond.txt title
    make_pond_book "$book"
    title="Zorvaline - $(basename "$book")"
    start_reader "$base/app/$exe_name" "$(wine_path "$book")"
    if ! await_title "$title"; then
        fail "start with a book" "no window titled '$title' within 30 s (windows: $(window_names))"
        return
    fi
    await_foreground "$title"
    stable grab_view "$base/first-page.png"

    find_typed "Тихий омут" || return
    if [ -n "$(find_window "$MESSAGE_TITLE")" ]; then
        shoot "$base/message.png"
        fail "found" "a message box came (see message.png)"
        return
    fi
    observe "$base/first-page.png" "$base/found.png" 3000 && ok "found: the page moved to the phrase" ||
        fail "found" "the view did not change"
    local run
    run=$(longest_dark_run "$base/found.png")
    [ "$run" -ge 40 ] && ok "found: highlighted, a bar $run pixels long" ||
        fail "found" "no highlight: the longest dark run is $run pixels (see found.png)"

    await_foreground "$title"
    find_typed "пёс ворон" || return
    local box=
    if ! wait_for 3000 eval 'box=$(find_window "$MESSAGE_TITLE"); [ -n "$box" ]'; then
        fail "not found" "no window titled '$MESSAGE_TITLE' (windows: $(window_names))"
        return
    fi
    shows "not found" "$MESSAGE_TITLE" "Текст не найден"
    await_foreground "$MESSAGE_TITLE"
    xdotool key Return 2>/dev/null
    wait_for 3000 eval '[ -z "$(find_window "$MESSAGE_TITLE")" ]' || fail "not found" "the message stayed up"
    await_foreground "$title"
    close_reader "close with a book"
}

# The exe in a folder named in scripts the code page lacks: its settings
# file goes beside it and brings the place back at the next start.
case_settings_beside_an_exe_in_any_script() {
    local app="$base/Программы αβγ ✓" book=$base/pond.txt title=
    make_pond_book "$book"
    title="Zorvaline - $(basename "$book")"
    mkdir -p "$app" && cp "$exe" "$app/" || { fail "any-script folder" "cannot copy the exe"; return; }
    rm -f "$app/zorva.cfg"
    start_reader "$app/$exe_name" "$(wine_path "$book")"
    if ! await_title "$title"; then
        fail "any-script folder" "no window titled '$title' within 30 s (windows: $(window_names))"
        return
    fi
    await_foreground "$title"
    stable grab_view "$base/any-script-first.png"
    press Next
    observe "$base/any-script-first.png" "$base/any-script-next.png" 3000 ||
        fail "any-script folder" "Page Down did not move the page"
    close_reader "any-script folder: close"
    if [ ! -f "$app/zorva.cfg" ]; then
        fail "any-script folder" "no zorva.cfg beside the exe (the folder holds: $(ls "$app" | tr '\n' '|'))"
        return
    fi
    local decoded
    decoded=$(decode_cfg "$app/zorva.cfg") || { fail "any-script folder" "zorva.cfg does not decode"; return; }
    local record
    record=$(grep "^record $(hex1251 pond.txt) " <<<"$decoded")
    if [ -z "$record" ]; then
        fail "any-script folder" "no record of pond.txt in zorva.cfg ($decoded)"
        return
    fi
    local offset
    offset=$(awk '{print $4}' <<<"$record")
    [ "$offset" -gt 0 ] && ok "any-script folder: zorva.cfg beside the exe holds pond.txt at $offset" ||
        fail "any-script folder" "the place saved is $offset after two pages down"
}

CASES=(case_untitled_title case_find_and_message case_settings_beside_an_exe_in_any_script)

blackbox_session blackbox-locale
echo "locale: LC_ALL=$LC_ALL${LOCPATH:+ LOCPATH=$LOCPATH}"
# Under the Russian code page the narrow calls would pass as well.
codepage=$(probe codepage)
case "$codepage" in
"ansi 1251 "*) fail "code page" "Wine runs in Windows-1251 ($codepage): the locale did not take" ;;
"ansi "*) ok "code page: $codepage" ;;
*) fail "code page" "zorva_probe codepage said '$codepage'" ;;
esac
mkdir -p "$base/app"
cp "$exe" "$base/app/" || exit 2
for c in "${CASES[@]}"; do
    "$c"
    end_readers
done
echo "blackbox-locale: $passed passed, $failed failed ($(( ($(now_ms) - t_start) / 1000 )) s)"
[ "$failed" -eq 0 ]
