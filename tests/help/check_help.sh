#!/bin/bash
# Checks a compiled help file of Zorvaline:
#   tests/help/check_help.sh build/windows/shell/Zorvaline.chm
# The Windows help viewer under Wine shows no pages, so the file is taken
# apart instead (extract_chmLib, Debian's libchm-bin): its header and
# system record (Russian, title, default topic), the pages of its contents,
# their encoding (Windows-1251, declared and real), the phrases a reader
# looks for, and every link of the pages, the contents and the index.
# Prints one "ok ..." or "FAIL ..." line per check; exits 1 on any failure.
set -u
# Raw pages are Windows-1251 bytes: they are searched byte by byte. Decoded
# text (UTF-8) is searched in a UTF-8 locale, see utf8.
export LC_ALL=C
utf8() { LC_ALL=C.UTF-8 "$@"; }
cyrillic='абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ'

chm=${1:?usage: tests/help/check_help.sh path/to/Zorvaline.chm}
failed=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failed=1; }
finish() {
    if [ "$failed" -eq 0 ]; then echo "ok   $chm: help file is sound"; exit 0; fi
    echo "FAIL $chm: help file has faults"
    exit 1
}

for tool in extract_chmLib iconv od; do
    command -v "$tool" >/dev/null || { fail "$tool is not installed"; finish; }
done

# ---- the file itself ---------------------------------------------------------
if [ ! -s "$chm" ]; then
    fail "$chm is missing or empty"
    finish
fi
if [ "$(head -c 4 "$chm")" = "ITSF" ]; then
    ok "starts with ITSF"
else
    fail "does not start with ITSF: not a compiled help file"
    finish
fi
# The header's language, bytes 20 to 23, little-endian.
lang=$(od -An -tx1 -j20 -N4 "$chm" | tr -d ' \n')
if [ "$lang" = "19040000" ]; then
    ok "header language is 0x419 (Russian)"
else
    fail "header language is $lang, not 19040000 (0x419, Russian)"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dir=$tmp/chm
extract_chmLib "$chm" "$dir" >"$tmp/extract.log" 2>&1
if [ -f "$dir/#SYSTEM" ]; then
    ok "extracted with extract_chmLib"
else
    fail "extract_chmLib gave no #SYSTEM record"
    sed 's/^/     /' "$tmp/extract.log" | tail -5
    finish
fi

# ---- the system record: entries of code (2 bytes), length (2), data ----------
mapfile -t sys < <(od -An -v -tu1 "$dir/#SYSTEM" | tr -s ' ' '\n' | sed '/^$/d')
sys_string() { # the zero-terminated text of the first entry with code $1
    local i=4 code len j out=
    while [ $((i + 4)) -le ${#sys[@]} ]; do
        code=$((sys[i] + 256 * sys[i + 1]))
        len=$((sys[i + 2] + 256 * sys[i + 3]))
        if [ "$code" -eq "$1" ]; then
            for ((j = i + 4; j < i + 4 + len && j < ${#sys[@]}; j++)); do
                [ "${sys[j]}" -eq 0 ] && break
                out+=$(printf '\\%03o' "${sys[j]}")
            done
            printf '%b' "$out"
            return 0
        fi
        i=$((i + 4 + len))
    done
    return 1
}
sys_lcid() { # the first dword of entry 4
    local i=4 code len
    while [ $((i + 4)) -le ${#sys[@]} ]; do
        code=$((sys[i] + 256 * sys[i + 1]))
        len=$((sys[i + 2] + 256 * sys[i + 3]))
        if [ "$code" -eq 4 ] && [ "$len" -ge 4 ]; then
            printf '0x%x' $((sys[i + 4] + 256 * sys[i + 5] + 65536 * sys[i + 6]))
            return 0
        fi
        i=$((i + 4 + len))
    done
    return 1
}

lcid=$(sys_lcid) || lcid=none
[ "$lcid" = "0x419" ] && ok "system record language is 0x419" || fail "system record language is $lcid, not 0x419"

title=$(sys_string 3 | iconv -f CP1251 -t UTF-8 2>/dev/null) || title=
[ "$title" = "Справка Zorvaline" ] && ok "title is \"$title\" in Windows-1251" ||
    fail "title is \"$title\", not \"Справка Zorvaline\" in Windows-1251"

topic=$(sys_string 2) || topic=
if [ "$topic" = "index.htm" ] && [ -f "$dir/$topic" ]; then
    ok "default topic is index.htm and is present"
else
    fail "default topic is \"$topic\" (want index.htm, present in the file)"
fi

contents=$(sys_string 0) || contents=
if [ -n "$contents" ] && [ -f "$dir/$contents" ]; then
    ok "contents file $contents is present"
else
    fail "contents file \"$contents\" is not in the help file"
    finish
fi
index=$(sys_string 1) || index=
if [ -n "$index" ] && [ ! -f "$dir/$index" ]; then
    fail "index file $index is declared but not present"
    index=
fi

# ---- contents: every page listed is present, every page is listed ------------
locals() { # the Local targets of a contents or index file, one a line
    grep -io '<param name="Local" value="[^"]*"' "$1" | sed 's/.*value="//; s/"$//'
}
mapfile -t listed < <(locals "$dir/$contents" | sed 's/#.*//' | sort -u)
if [ ${#listed[@]} -lt 5 ]; then
    fail "contents lists ${#listed[@]} pages; a help of a handful of pages is expected"
fi
missing=
for page in "${listed[@]}"; do
    [ -f "$dir/$page" ] || missing+=" $page"
done
[ -z "$missing" ] && ok "every page of the contents is present" || fail "pages of the contents missing:$missing"

mapfile -t pages < <(cd "$dir" && find . -iname '*.htm' -o -iname '*.html' | sed 's|^\./||' | sort)
unlisted=
for page in "${pages[@]}"; do
    printf '%s\n' "${listed[@]}" | grep -qxF "$page" || unlisted+=" $page"
done
[ -z "$unlisted" ] && ok "every page is in the contents" || fail "pages not reachable from the contents:$unlisted"

# ---- encoding of the pages, the contents and the index -----------------------
# Real Windows-1251 Russian text decodes with iconv -f CP1251 and is not
# valid UTF-8; a page left in UTF-8 would pass the first test but not the
# second, and would show as mojibake in the viewer.
encoding_faults=
for file in "${pages[@]}" "$contents" ${index:+"$index"}; do
    path=$dir/$file
    case "$file" in
    *.htm | *.html)
        declared=$(grep -io 'charset=[a-z0-9_-]*' "$path" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
        grep -Eiq '<meta[^>]*http-equiv="?Content-Type"?[^>]*charset=windows-1251' "$path" &&
            [ "$declared" = "charset=windows-1251 " ] ||
            encoding_faults+=" $file(declares: ${declared:-nothing})"
        ;;
    esac
    if ! iconv -f CP1251 -t UTF-8 "$path" >"$tmp/decoded" 2>/dev/null; then
        encoding_faults+=" $file(not Windows-1251)"
        continue
    fi
    if iconv -f UTF-8 -t UTF-8 "$path" >/dev/null 2>&1 && grep -q $'[\x80-\xff]' "$path"; then
        encoding_faults+=" $file(UTF-8, not Windows-1251)"
        continue
    fi
    words=$(utf8 grep -Eo "[$cyrillic]{4,}" "$tmp/decoded" | wc -l)
    [ "$words" -ge 3 ] || encoding_faults+=" $file(no Russian words)"
    cat "$tmp/decoded" >>"$tmp/all-pages.txt"
done
[ -z "$encoding_faults" ] && ok "pages declare windows-1251 and are Russian text in Windows-1251" ||
    fail "encoding:$encoding_faults"

untitled=
for page in "${pages[@]}"; do
    tr '\n' ' ' <"$dir/$page" | grep -Eiq '<title>[^<]*[^<[:space:]][^<]*</title>' || untitled+=" $page"
done
[ -z "$untitled" ] && ok "every page has a title" || fail "pages without a title:$untitled"

# ---- what a reader looks for ---------------------------------------------------
# The decoded text of all pages, tags removed and white space joined.
text=$(tr '\n\r\t' '   ' <"$tmp/all-pages.txt" | sed 's/<[^>]*>//g; s/&nbsp;/ /g; s/  */ /g')
phrases=(
    "Автопрокрутка" "KOI8R" "ASCII" "ANSI" "Windows-1251" "866" "UTF-8" "UTF-16"
    "Определять кодировку" "порядка байтов" "знаком «?»"
    "zorva.cfg" "Zorvaline.exe" "Zorvaline.chm"
    "Ctrl+O" "Ctrl+G" "Ctrl+Z" "Ctrl+T" "Ctrl+P" "Ctrl+F" "Shift+F3" "F1" "Insert" "Page Down" "Page Up" "Пробел" "Home" "End"
    "Стрелка влево" "Стрелка вправо" "цифровой клавиатуре" "Колесо" "полоса прокрутки"
    "нижней половине" "верхней половине" "правой кнопкой"
    "Плавная" "Половина экрана" "Циклическая построчная (волна)" "Мгновенный сдвиг половины экрана"
    "красной рамкой" "разделитель" "от 1 до 20" "от 1 до 61"
    "Автоматическое открытие последнего файла" "последних книг"
    "Открыть с помощью" "Всегда использовать это приложение" "Перетащите" "уже запущена"
    "имени файла" "размеру файла" "Переход по тексту" "Позиция в тексте (в %)"
    "С учётом регистра" "Текст не найден" "Найти далее" "Найти ранее" "с начала"
    "Найти все" "Ctrl+Shift+F" "Найдено:" "более 10 000"
    "Содержание" "До конца главы" "до конца книги" "В этой книге не найдено глав" "Ctrl+PgDn" "Ctrl+PgUp" "Следующая глава"
    "Ошибка при открытии файла" "Ошибка открытия справки" "открываются и книги с атрибутом Только чтение"
    "Автопрокрутка при высоте окна меньшей, чем 2 строки, работает некорректно!"
    "Во весь экран" "F11" "Выйти из полноэкранного режима" "Ширина строки во весь экран" "знаков"
    "Ночной режим" "Шрифт крупнее" "Шрифт мельче" "Ctrl++" "Ctrl+-"
    "Добавить закладку" "Ctrl+D" "Ctrl+B" "В книге уже 100 закладок" "Удалить"
    "Книги в архивах zip" "Выбор книги" "В архиве нет текстовых книг" "Этот архив не открыть"
    "книга в архиве зашифрована" "архив повреждён" "Имена файлов на любом языке"
)
absent=
for phrase in "${phrases[@]}"; do
    utf8 grep -qiF -- "$phrase" <<<"$text" || absent+=" \"$phrase\""
done
[ -z "$absent" ] && ok "key phrases present (auto-scroll, encodings, keys, settings file, messages)" ||
    fail "phrases missing from the pages:$absent"
# Read-only books open as they are: no page sends the reader to copy one.
stale=
for phrase in "Скопируйте такую книгу" "Скопируйте книгу" "снимите с копии атрибут" "снимите атрибут"; do
    utf8 grep -qiF -- "$phrase" <<<"$text" && stale+=" \"$phrase\""
done
[ -z "$stale" ] && ok "no page tells the reader to copy a read-only book" ||
    fail "pages still tell the reader to copy read-only books:$stale"

# Books are read in UTF-8 and UTF-16 and their encoding is found and kept:
# no page says it is not.
stale=
for phrase in "Кодировка книги не запоминается" "каждый раз переключать заново" "Она не запоминается" \
    "показываются как ANSI" "две последние программа перекодирует"; do
    utf8 grep -qiF -- "$phrase" <<<"$text" && stale+=" \"$phrase\""
done
[ -z "$stale" ] && ok "no page says the encoding is not found or not kept" ||
    fail "pages still say the encoding is not found or not kept:$stale"

# ---- links -------------------------------------------------------------------
# Every href and src of the pages and every Local of the contents and index
# must name a file in the help, and a #name must be an id or name there.
link_faults=
check_target() { # $1 file the link is in, $2 the link
    local from=$1 link=$2 file anchor base
    case "$link" in
    [a-zA-Z]*:*) return ;; # http:, mailto:, ms-its: and the like
    esac
    file=${link%%#*}
    anchor=
    [ "$file" != "$link" ] && anchor=${link#*#}
    if [ -z "$file" ]; then
        file=$from
    else
        base=$(dirname "$from")
        [ "$base" = "." ] || file=$base/$file
    fi
    if [ ! -f "$dir/$file" ]; then
        link_faults+=" $from->$link(no file)"
    elif [ -n "$anchor" ] && ! grep -Eq "(id|name)=\"$anchor\"" "$dir/$file"; then
        link_faults+=" $from->$link(no anchor)"
    fi
}
links=0
for page in "${pages[@]}"; do
    while IFS= read -r link; do
        check_target "$page" "$link"
        links=$((links + 1))
    done < <(grep -Eio '(href|src)="[^"]*"' "$dir/$page" | sed 's/^[^"]*"//; s/"$//')
done
for file in "$contents" ${index:+"$index"}; do
    while IFS= read -r link; do
        check_target "$file" "$link"
        links=$((links + 1))
    done < <(locals "$dir/$file")
done
if [ "$links" -eq 0 ]; then
    fail "no links found in the pages, the contents or the index"
elif [ -z "$link_faults" ]; then
    ok "every internal link leads to a present page and anchor"
else
    fail "broken links:$link_faults"
fi

finish
