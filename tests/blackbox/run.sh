#!/usr/bin/env bash
# Black-box test of the reader: runs the real exe under Wine on a private
# Xvfb and drives it from outside as a person would (xdotool keys and
# clicks), judging only by window titles, geometry and screenshot pixels.
#
#   tests/blackbox/run.sh EXE [WORKDIR]
#
# WORKDIR holds the Wine session (default build/wine, shared with the other
# Wine tests, so the prefix is made once). Screenshots go to
# WORKDIR/blackbox/. Each check prints "ok NAME" or "FAIL NAME: why"; the
# exit status is 0 only when every check passed.

# The window layout, the checks' bookkeeping and the screen helpers.
. "$(dirname "$0")/lib.sh"
blackbox_begin blackbox EXE:exe -- "$@"

TITLE='Zorvaline - Без имени'
FONT_TITLE='Шрифт'
COLOUR_TITLE='Выбор цвета'

MARGIN=5     # the text's top and side margins

# The small window for paging: a view of three 16-pixel lines once the
# welcome text wraps into more lines than fit. At 250 pixels the six
# top-level menus take two rows of the menu bar (19 pixels each).
SMALL_W=250
SMALL_H=153

# The mouse settings' lines per notch for this run, and what was there.
WHEEL_LINES=2
wheel_key='HKCU\Control Panel\Desktop'
wheel_before=
wheel_set=

before_session_end() {
    [ -n "$wheel_set" ] || return 0
    if [ -n "$wheel_before" ]; then
        wine reg add "$wheel_key" /v WheelScrollLines /d "$wheel_before" /f >/dev/null 2>&1 </dev/null
    else
        wine reg delete "$wheel_key" /v WheelScrollLines /f >/dev/null 2>&1 </dev/null
    fi
}

# ---- screen helpers -------------------------------------------------------

# The most frequent colour of an image, as #RRGGBB.
main_colour() {
    convert "$1" -format %c histogram:info:- 2>/dev/null |
        sort -rn | head -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1
}

# Pixels of an image that differ from colour $2.
count_not() {
    convert "$1" -depth 8 txt:- |
        awk -v c="$2" 'NR > 1 && toupper($3) != toupper(c) { n++ } END { print n + 0 }'
}

# rows FILE BG: for each row of the image "y inkcount signature", where ink
# is any pixel not of colour BG and the signature is the row's pixels.
rows() {
    convert "$1" -depth 8 txt:- | awk -v bg="$2" '
        NR > 1 {
            split($1, p, "[,:]"); y = p[2] + 0
            sig[y] = sig[y] $3
            if (toupper($3) != toupper(bg)) ink[y]++
            if (y > maxy) maxy = y
        }
        END { for (y = 0; y <= maxy; y++) print y, ink[y] + 0, sig[y] }'
}

# ink_rows FILE BG: the rows that hold ink, one number a line.
ink_rows() {
    rows "$1" "$2" | awk '$2 > 0 { print $1 }'
}

# bands FILE BG: runs of rows with ink, as "first last" lines.
bands() {
    ink_rows "$1" "$2" | awk '
        NR == 1 { a = $1; b = $1; next }
        $1 == b + 1 { b = $1; next }
        { print a, b; a = $1; b = $1 }
        END { if (NR) print a, b }'
}

# moved_up A B BG: the smallest s > 0 such that B's rows from the top margin
# down equal A's rows s further down, i.e. the page moved up by s pixels.
# The compared rows must hold some ink, so two blank pages never match.
moved_up() {
    local ra rb
    ra=$(mktemp) rb=$(mktemp)
    rows "$1" "$3" >"$ra"
    rows "$2" "$3" >"$rb"
    awk -v top="$MARGIN" '
        FNR == NR { sa[$1] = $3; n = $1 + 1; next }
        { sb[$1] = $3; ib[$1] = $2 }
        END {
            for (s = 1; top + s < n; s++) {
                good = 1; inked = 0
                for (y = top; y + s < n; y++) {
                    if (sb[y] != sa[y + s]) { good = 0; break }
                    if (ib[y] > 0) inked = 1
                }
                if (good && inked) { print s; exit }
            }
            print 0
        }' "$ra" "$rb"
    rm -f "$ra" "$rb"
}

# ---- the reader's window --------------------------------------------------

grab_client() { grab "$1" "$CX" "$CY" "$CW" "$CH"; }

# Left click at view client coordinates; a third argument makes it double.
click_view() {
    click_at $((VX + $1)) $((VY + $2)) ${3:+double}
}

# ---- checks -----------------------------------------------------------------

check_window_title() {
    local name
    name=$(xdotool getwindowname "$win" 2>/dev/null)
    if [ "$name" = "$TITLE" ]; then
        ok "window title"
    else
        fail "window title" "got '$name', expected '$TITLE'"
    fi
}

check_window_geometry() {
    if ! geometry "$win"; then
        fail "window geometry" "xdotool cannot read it"
        return
    fi
    # Under the virtual desktop the X window is the whole Win32 window,
    # frame and caption included, so it is the 600 x 300 the program asks for.
    if [ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,600,300" ]; then
        ok "window geometry (x 0, y 0, 600 x 300 with Wine's frame)"
    else
        fail "window geometry" "x $X, y $Y, $WIDTH x $HEIGHT; expected x 0, y 0, 600 x 300"
    fi
}

# Picture buttons of the panel: x and width in panel coordinates, all at
# y 1 and 24 high. The one-pixel ring around each must be plain panel face,
# which pins the position and size; the slider touches the faster button's
# left side, so that side is not tested there.
BUTTONS="open:5:24 font:35:24 colours:62:24 slower:95:24 faster:245:24:noleft auto:305:50 settings:360:24"

check_toolbar() {
    local shot=$1 strip face button name x w opt box inkn bad side sx sy sw sh fails=
    strip=$shots/toolbar.png
    crop "$shot" "$PX" "$PY" $((CW - 2 * PANEL_IN)) $((PANEL_H - 2 * PANEL_IN)) "$strip"
    face=$(main_colour "$strip")
    for button in $BUTTONS; do
        IFS=: read -r name x w opt <<<"$button"
        box=$shots/button-$name.png
        crop "$strip" "$x" 1 "$w" 24 "$box"
        inkn=$(count_not "$box" "$face")
        if [ "$inkn" -lt $((w * 24 / 8)) ]; then
            fails+=" $name: only $inkn pixels differ from the face colour $face at x $x;"
            continue
        fi
        bad=
        for side in top bottom left right; do
            case $side in
            top) sx=$((x - 1)) sy=0 sw=$((w + 2)) sh=1 ;;
            bottom) sx=$((x - 1)) sy=25 sw=$((w + 2)) sh=1 ;;
            left) [ "$opt" = noleft ] && continue; sx=$((x - 1)) sy=1 sw=1 sh=24 ;;
            right) sx=$((x + w)) sy=1 sw=1 sh=24 ;;
            esac
            crop "$strip" "$sx" "$sy" "$sw" "$sh" "$shots/ring.png"
            [ "$(count_not "$shots/ring.png" "$face")" -eq 0 ] || bad+=" $side"
        done
        rm -f "$shots/ring.png"
        [ -z "$bad" ] || fails+=" $name at x $x: picture reaches past its box on the$bad side;"
    done
    if [ -z "$fails" ]; then
        ok "toolbar picture buttons at x 5, 35, 62, 95, 245, 305, 360"
    else
        fails=${fails# }
        fail "toolbar picture buttons" "${fails%;}"
    fi
}

check_welcome_text() {
    local shot=$1 view=$shots/view-start.png bg dark nb first left right
    crop "$shot" "$VX" "$VY" "$VW" "$VH" "$view"
    bg=$(main_colour "$view")
    dark=$(count_dark "$view")
    nb=$(bands "$view" "$bg" | wc -l)
    first=$(ink_rows "$view" "$bg" | head -n 1)
    crop "$view" 0 0 "$MARGIN" "$VH" "$shots/margin.png"
    left=$(count_not "$shots/margin.png" "$bg")
    crop "$view" $((VW - MARGIN)) 0 "$MARGIN" "$VH" "$shots/margin.png"
    right=$(count_not "$shots/margin.png" "$bg")
    rm -f "$shots/margin.png"
    if [ "${bg^^}" != "#FFFFFF" ]; then
        fail "welcome text" "view background is $bg, not white"
    elif [ "$dark" -lt 200 ]; then
        fail "welcome text" "only $dark dark pixels in the view"
    elif [ "$nb" -lt 3 ]; then
        fail "welcome text" "$nb lines of text seen, expected at least 3 (version, description, credits)"
    elif [ "$first" -lt "$MARGIN" ]; then
        fail "welcome text" "ink at row $first, inside the top margin"
    elif [ "$left" -ne 0 ] || [ "$right" -ne 0 ]; then
        fail "welcome text" "ink in the side margins (left $left, right $right pixels)"
    else
        ok "welcome text: $nb lines, $dark dark pixels on white, margins clear"
    fi
}

# Row 32 of the client area is the view's one-pixel border and row 33 the
# white top margin of its page: the panel is exactly 32 high, the view under it.
check_view_border() {
    local shot=$1 line=$shots/border.png colours c
    crop "$shot" "$CX" $((CY + PANEL_H)) $((CW - SCROLL_W)) 1 "$line"
    colours=$(convert "$line" -format %k info:)
    c=$(main_colour "$line")
    if [ "$colours" -ne 1 ]; then
        fail "view border under the toolbar" "row $PANEL_H of the client area has $colours colours, expected one border line"
    elif [ "$c" = "$(main_colour "$shots/toolbar.png")" ] || [ "${c^^}" = "#FFFFFF" ]; then
        fail "view border under the toolbar" "row $PANEL_H is $c, the panel face or the view background"
    elif crop "$shot" "$VX" "$VY" "$VW" 1 "$line" &&
         [ "$(count_not "$line" "#FFFFFF")" -ne 0 ]; then
        fail "view border under the toolbar" "row $((PANEL_H + 1)), the view's top margin, is not all white"
    else
        ok "view border under the 32-pixel toolbar"
    fi
    rm -f "$line"
}

check_scroll_bar() {
    local shot=$1 up=$shots/scroll-up.png down=$shots/scroll-down.png gap=$shots/scroll-gap.png
    local nu nd ng
    crop "$shot" "$SX" "$SY" "$SCROLL_W" "$SCROLL_W" "$up"
    crop "$shot" "$SX" $((CY + CH - SCROLL_W)) "$SCROLL_W" "$SCROLL_W" "$down"
    # Between the view's border and the bar's arrows nothing dark may lie.
    crop "$shot" $((SX - 1)) "$SY" 1 $((CH - PANEL_H)) "$gap"
    nu=$(count_dark "$up") nd=$(count_dark "$down") ng=$(count_dark "$gap")
    if [ "$nu" -lt 5 ] || [ "$nd" -lt 5 ]; then
        fail "scroll bar" "no arrow glyphs at the right edge (up $nu, down $nd dark pixels)"
    elif [ "$ng" -ne 0 ]; then
        fail "scroll bar" "dark pixels in the column left of the bar"
    else
        ok "scroll bar at the right edge with both arrows"
    fi
}

check_percent_readout() {
    local shot=$1 area=$shots/percent.png x0=400 n
    crop "$shot" $((PX + x0)) $((PY + 5)) $((CW - 2 * PANEL_IN - x0)) 20 "$area"
    n=$(count_dark "$area")
    if [ "$n" -gt 10 ]; then
        ok "percent readout shown right of the settings button"
    else
        fail "percent readout" "no text right of x $x0 of the panel"
    fi
}

# Drags the bottom-right corner of the frame, as a person resizes;
# xdotool windowsize only changes the X window and Wine never hears of it.
resize_by_drag() {
    local tw=$1 th=$2
    layout || return 1
    click_gap $((X + WIDTH - 1)) $((Y + HEIGHT - 1))
    xdotool mousemove $((X + WIDTH - 1)) $((Y + HEIGHT - 1)) sleep 0.1 mousedown 1 \
        sleep 0.1 mousemove $((X + tw / 2 + WIDTH / 2)) $((Y + th / 2 + HEIGHT / 2)) \
        sleep 0.1 mousemove $((X + tw - 1)) $((Y + th - 1)) sleep 0.1 mouseup 1 2>/dev/null
    clicked $((X + tw - 1)) $((Y + th - 1))
    wait_for 3000 eval 'geometry "$win" && [ "$WIDTH,$HEIGHT" = "$tw,$th" ]'
}

# Views seen so far, by name, for the expectations of the later steps.
declare -A view
LINE=0      # line height in pixels, measured from the Down key
ROWS=0      # whole lines that fit in the view

# step NAME ACTION EXPECT: ACTION is "key K", "wheel up|down" or
# "click Y [double]"; EXPECT is one of
#   same:REF      the view equals the stored view REF
#   still         the view does not change
#   lines:N       the page moved up by N lines (N may be "page": rows - 1)
#   end           the last text line is on the second-to-last full row
# The result is stored under NAME.
step() {
    local name=$1 action=$2 expect=$3 prev=$shots/cur.png out=$shots/step-$1.png
    local wait_ms=3000 s want ref last bottom
    local -a a
    read -r -a a <<<"$action"
    stable grab_view "$prev"
    case $expect in
    still) wait_ms=400 ;;
    same:*) same "$prev" "${view[${expect#same:}]}" && wait_ms=400 ;;
    esac
    case ${a[0]} in
    key) press "${a[1]}" ;;
    wheel) xdotool mousemove $((VX + VW / 2)) $((VY + VH / 2)) sleep 0.05 \
               click "$([ "${a[1]}" = up ] && echo 4 || echo 5)" 2>/dev/null ;;
    click) click_view 100 "${a[1]}" "${a[2]:-}" ;;
    esac
    observe "$prev" "$out" "$wait_ms"
    view[$name]=$out
    case $expect in
    same:*)
        ref=${view[${expect#same:}]}
        if same "$out" "$ref"; then
            ok "$name: back to the '${expect#same:}' view"
        else
            fail "$name" "view differs from '${expect#same:}' in $(diff_count "$out" "$ref") pixels (see $out)"
        fi ;;
    still)
        if same "$out" "$prev"; then
            ok "$name: view unchanged"
        else
            fail "$name" "view changed in $(diff_count "$out" "$prev") pixels (see $out)"
        fi ;;
    lines:*)
        s=$(moved_up "$prev" "$out" "$BG")
        want=${expect#lines:}
        if [ "$want" = page ]; then want=$((ROWS - 1)); fi
        if [ "$LINE" -eq 0 ]; then
            # The first line step measures the line height.
            LINE=$s
            ROWS=$(( LINE > 0 ? VH / LINE : 0 ))
            if [ "$s" -gt 0 ] && [ "$ROWS" -ge 3 ]; then
                ok "$name: page moved up one line ($LINE px; $ROWS lines fit)"
            else
                fail "$name" "the page did not move up by a whole line (shift $s px, $ROWS rows; see $out)"
                return 1
            fi
        elif [ "$s" -eq $((want * LINE)) ]; then
            ok "$name: page moved up $want line(s)"
        elif [ "$s" -eq 0 ]; then
            fail "$name" "the new page is not the old one moved up; expected a move of $want line(s) of $LINE px (see $out)"
        else
            fail "$name" "page moved up $s px, expected $want line(s) of $LINE px (see $out)"
        fi ;;
    end)
        last=$(ink_rows "$out" "$BG" | tail -n 1)
        bottom=$((MARGIN + (ROWS - 1) * LINE))
        if same "$out" "$prev"; then
            fail "$name" "view did not change"
        elif [ -z "$last" ] || [ "$last" -ge "$bottom" ] || [ "$last" -lt $((bottom - LINE)) ]; then
            fail "$name" "last ink at row ${last:-none}; expected the last line on row $((ROWS - 1)) of $ROWS (y $((bottom - LINE))..$((bottom - 1))) and a blank bottom row (see $out)"
        else
            ok "$name: last line on the second-to-last row, bottom row blank"
        fi ;;
    esac
}

# Keys, wheel and clicks on a view that holds more lines than fit.
KEY_STEPS="
top-down        |key Down       |lines:1
top-up-again    |key Up         |same:top
wheel-down      |wheel down     |lines:$WHEEL_LINES
wheel-up        |wheel up       |same:top
page-down       |key Next       |lines:page
line-down       |key Down       |lines:1
line-up         |key Up         |same:page-down
page-up         |key Prior      |same:top
space           |key space      |same:page-down
end             |key End        |end
end-again       |key End        |still
down-at-end     |key Down       |still
page-down-at-end|key Next       |still
home            |key Home       |same:top
up-at-top       |key Up         |still
page-up-at-top  |key Prior      |still
"

# LOW and HIGH are y values near the view's bottom and top; HALF is its
# height div 2, the highest row that still pages forward, HALFUP the row above.
CLICK_STEPS="
click-low       |click LOW      |same:page-down
click-high      |click HIGH     |same:top
click-half      |click HALF     |same:page-down
click-above-half|click HALFUP   |same:top
double-click    |click LOW double|same:page-down
click-back      |click HIGH     |same:top
"

run_steps() {
    local table=$1 name action expect
    while IFS='|' read -r name action expect; do
        name=${name// /} expect=${expect// /}
        [ -n "$name" ] || continue
        action=${action//LOW/$((VH - 3))}
        action=${action//HIGH/3}
        action=${action//HALFUP/$((VH / 2 - 1))}
        action=${action//HALF/$((VH / 2))}
        step "$name" "$action" "$expect" || return 1
    done <<<"$table"
}

# Opens a dialog, checks its title, cancels it with Escape and checks that
# the reader's client area is pixel-identical to before.
DIALOG_CASES="
font by Ctrl+T           |key ctrl+t          |$FONT_TITLE
font by T                |key t               |$FONT_TITLE
colour from the menu     |menu                |$COLOUR_TITLE
font from the toolbar    |button 35           |$FONT_TITLE
colour from the toolbar  |button 62           |$COLOUR_TITLE
"

dialog_case() {
    local name=$1 action=$2 title=$3 tag before after dlg i
    local -a a
    read -r -a a <<<"$action"
    tag=$(echo "$name" | tr ' +' '--' | tr -cd 'A-Za-z0-9-')
    before=$shots/dialog-$tag-before.png
    after=$shots/dialog-$tag-after.png
    stable grab_view "$shots/cur.png"
    grab_client "$before"
    case ${a[0]} in
    key) press "${a[1]}" ;;
    # F10, then along the menu bar past "Вид" to "Сервис" and down to
    # "Изменить фон...".
    # The menu's own loop takes the keys in order from the queue; the
    # picture waits for the pop-up to be drawn.
    menu) shoot "$shots/menu-before.png"
          press F10
          xdotool key Right Right Right Down 2>/dev/null
          wait_for 3000 eval 'shoot "$shots/menu-service.png"; [ "$(diff_count "$shots/menu-before.png" "$shots/menu-service.png")" -gt 500 ]'
          xdotool key Down Return 2>/dev/null ;;
    button) click_at $((PX + a[1] + 12)) $((PY + 13)) ;;
    esac
    if ! wait_for 5000 eval 'dlg=$(find_window "$title"); [ -n "$dlg" ]'; then
        fail "dialog $name" "no window titled '$title' within 5 s"
        return
    fi
    # Escape must reach the dialog, so wait until Wine has given it the focus.
    wait_for 3000 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$dlg" ]'
    await_foreground "$title"
    import -window root "$shots/dialog-$tag.png" 2>/dev/null
    xdotool key Escape 2>/dev/null
    if ! wait_for 3000 eval '[ -z "$(find_window "$title")" ]'; then
        fail "dialog $name" "'$title' did not close on Escape"
        for i in 1 2 3; do
            xdotool key Escape 2>/dev/null
            wait_for 1000 eval '[ -z "$(find_window "$title")" ]' && break
        done
        return
    fi
    wait_for 2000 eval 'grab_client "$after"; same "$before" "$after"'
    if same "$before" "$after"; then
        ok "dialog $name: '$title' opened, Escape closed it, page unchanged"
    else
        fail "dialog $name" "client area differs from before in $(diff_count "$before" "$after") pixels (see $after)"
    fi
}

check_close() {
    local rc t0
    t0=$(now_ms)
    click_close_box
    if ! wait_for 5000 eval '! _zorva_alive "$reader_pid"'; then
        fail "close box" "the reader still runs 5 s after a click on the close box"
        return
    fi
    wait "$reader_pid"
    rc=$?
    reader_pid=
    if [ "$rc" -eq 0 ]; then
        ok "close box ends the reader with exit code 0 (in $(( $(now_ms) - t0 )) ms)"
    else
        fail "close box" "the reader ended with exit code $rc"
    fi
}

# ---- run ------------------------------------------------------------------

blackbox_session blackbox
shots=$base
mkdir -p "$shots/app" || exit 1
# The reader keeps its settings beside the exe; a private copy makes every
# run a first start with the built-in defaults.
cp "$exe" "$shots/app/" || exit 1
app=$shots/app/$(basename "$exe")
# A notch moves the lines the mouse settings say: two here, which neither
# the old one line per message nor a whole page of the small view gives.
wheel_before=$(wine reg query "$wheel_key" /v WheelScrollLines 2>/dev/null </dev/null |
    awk '$1 == "WheelScrollLines" { print $3 }' | tr -d '\r')
wheel_set=1
wine reg add "$wheel_key" /v WheelScrollLines /d "$WHEEL_LINES" /f >/dev/null 2>&1 </dev/null ||
    fail "wheel setting" "could not set WheelScrollLines in the prefix"

t_launch=$(now_ms)
start_reader "$app"

if await_title "$TITLE"; then
    ok "window '$TITLE' appears (after $(( $(now_ms) - t_launch )) ms)"
else
    if _zorva_alive "$reader_pid"; then
        fail "window" "no visible window titled '$TITLE' within 30 s"
    else
        wait "$reader_pid"
        fail "window" "the reader ended with exit code $? before a window titled '$TITLE' appeared"
        reader_pid=
    fi
fi

if [ -n "$win" ]; then
    check_window_title
    check_window_geometry
    layout
    # The first paint: wait until the view has text and holds still.
    wait_for 5000 eval 'grab_view "$shots/cur.png"; [ "$(count_dark "$shots/cur.png")" -gt 0 ]'
    stable grab_view "$shots/cur.png"
    import -window root "$shots/start.png"
    check_toolbar "$shots/start.png"
    check_welcome_text "$shots/start.png"
    check_view_border "$shots/start.png"
    check_scroll_bar "$shots/start.png"
    check_percent_readout "$shots/start.png"

    if resize_by_drag "$SMALL_W" "$SMALL_H"; then
        ok "resized to ${SMALL_W} x ${SMALL_H} by dragging the frame corner"
        layout
        stable grab_view "$shots/view-small.png"
        import -window root "$shots/small.png"
        BG=$(main_colour "$shots/view-small.png")
        view[top]=$shots/view-small.png
        if run_steps "$KEY_STEPS"; then
            run_steps "$CLICK_STEPS"
        fi
        # The dialogs are cancelled over a page other than the first.
        press Next
        observe "$shots/view-small.png" "$shots/cur.png" 3000
        while IFS='|' read -r name action title; do
            name=$(echo "$name" | sed 's/ *$//')
            title=$(echo "$title" | sed 's/ *$//')
            action=$(echo "$action" | sed 's/ *$//')
            [ -n "$name" ] && dialog_case "$name" "$action" "$title"
        done <<<"$DIALOG_CASES"
    else
        geometry "$win"
        fail "resize" "window is $WIDTH x $HEIGHT after the drag, expected $SMALL_W x $SMALL_H; paging not tested"
    fi
    import -window root "$shots/end.png"
    check_close
fi

wine_session_stop
t=$(( ($(now_ms) - t_start) / 100 ))
echo "blackbox: $passed passed, $failed failed ($((t / 10)).$((t % 10)) s; screenshots in $shots)"
[ "$failed" -eq 0 ]
