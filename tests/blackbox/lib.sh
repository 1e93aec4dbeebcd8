# Helpers for the black-box tests that drive the real exe under Wine from
# outside (xdotool keys and clicks, screenshots). Each script sources it
# first, then calls blackbox_begin with its arguments and, when its own
# set-up is done, blackbox_session; $win is the reader's X window.

# This folder ($here), the repository ($root) and the Wine session's helpers.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
root=$(cd "$here/../.." && pwd -P)
. "$root/tools/wine-session.sh"

# The toolbar panel is 32 high with a 3-pixel frame; the scroll bar is 20
# wide. Wine's frame, caption and the client area come from Wine itself.
PANEL_IN=3
PANEL_H=32
SCROLL_W=20

passed=0
failed=0

ok() { passed=$((passed + 1)); echo "ok $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_for MS CMD...: runs CMD every 50 ms until it succeeds or MS pass.
wait_for() {
    local limit=$1 t0
    shift
    t0=$(now_ms)
    while :; do
        "$@" && return 0
        [ $(( $(now_ms) - t0 )) -ge "$limit" ] && return 1
        sleep 0.05
    done
}

# ---- a script's opening and its session ----------------------------------------

# blackbox_begin NAME USAGE:VAR... -- ARGS...: what every script does first.
# ARGS are one file for each USAGE:VAR, whose full path goes to VAR, then an
# optional WORKDIR for the Wine session ($work; build/wine by default). A
# wrong count prints the usage, a missing file "NAME: no such file", and
# both exit 2. Sets $exe_name when $exe is set, $t_start, no reader, window
# or holder yet, and the cleanup on exit and on signals.
blackbox_begin() {
    local name=$1 usage=() vars=() args i
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        usage+=("${1%%:*}")
        vars+=("${1#*:}")
        shift
    done
    shift
    args=("$@")
    if [ $# -lt ${#vars[@]} ] || [ $# -gt $((${#vars[@]} + 1)) ]; then
        echo "usage: $0 ${usage[*]} [WORKDIR]" >&2
        exit 2
    fi
    # CI may start us with stdin closed; nothing here reads it.
    exec </dev/null
    for ((i = 0; i < ${#vars[@]}; i++)); do
        if [ ! -f "${args[i]}" ]; then
            echo "$name: no such file: ${args[i]}" >&2
            exit 2
        fi
    done
    for ((i = 0; i < ${#vars[@]}; i++)); do
        printf -v "${vars[i]}" '%s' "$(cd "$(dirname "${args[i]}")" && pwd -P)/$(basename "${args[i]}")"
    done
    work=${args[${#vars[@]}]:-$root/build/wine}
    [ -z "${exe:-}" ] || exe_name=$(basename "$exe")

    reader_pid=
    win=
    holder_pid=
    t_start=$(now_ms)
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
}

# cleanup: ends what the script started (readers, a helper holding a file,
# the Wine session), then runs the script's after_session when it has one.
# Safe to call again; the exit trap does.
cleanup() {
    end_readers
    if [ -n "${holder_pid:-}" ] && _zorva_alive "$holder_pid"; then
        kill "$holder_pid" 2>/dev/null
        wait "$holder_pid" 2>/dev/null
    fi
    # What a script changed in the prefix goes back while Wine still runs.
    if declare -F before_session_end >/dev/null; then
        before_session_end
    fi
    wine_session_stop
    if declare -F after_session >/dev/null; then
        after_session
    fi
}

# blackbox_session DIR [PROBED_EXE]: a private Xvfb (the pixel checks need a
# known, empty screen), the Wine session in $work, Wine's metrics read by the
# probe beside PROBED_EXE's build ($exe by default), and $base a fresh empty
# WORKDIR/DIR. Exits 1 when any of it fails.
blackbox_session() {
    local m
    export ZORVA_OWN_XVFB=1
    wine_session_start "$work" || exit 1
    probe_start "${2:-$exe}" || exit 1
    base=$ZORVA_SESSION_DIR/$1
    # Mounts left under it by a run that was killed outright.
    for m in $(awk -v under="$base/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts); do
        umount -l "$m"
    done
    rm -rf "$base"
    mkdir -p "$base" || exit 1
}

# ---- what Wine itself says ------------------------------------------------

# probe_start EXE: finds zorva_probe.exe of the Windows test build beside
# EXE's build (or $ZORVA_PROBE) and reads the system metrics: the double-click
# time and rectangle, the sizing border, caption and caption-button sizes.
probe_start() {
    local out
    probe_exe=${ZORVA_PROBE:-$(cd "$(dirname "$1")/.." && pwd -P)/tests/zorva_probe.exe}
    if [ ! -f "$probe_exe" ]; then
        echo "blackbox: no $probe_exe (build the Windows tests)" >&2
        return 1
    fi
    out=$(probe metrics) || return 1
    read -r _ DBL_MS DBL_CX DBL_CY _ FRAME _ CAPTION_H _ CAPTION_BUTTON <<<"$out"
    [ -n "$CAPTION_BUTTON" ] || { echo "blackbox: zorva_probe metrics said '$out'" >&2; return 1; }
    echo "system: double-click ${DBL_MS} ms within ${DBL_CX} x ${DBL_CY} px; frame $FRAME, caption $CAPTION_H, caption button $CAPTION_BUTTON"
}

# probe ARGS: zorva_probe's answer, without the CRs.
probe() {
    wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# await_foreground TITLE [X Y] [MS]: waits until Wine's foreground window is
# TITLE (at X Y, when two windows share a title): keys reach a window only
# once Wine has brought it forward, which the X focus alone does not say.
await_foreground() {
    local title=$1 fx=${2:-} fy=${3:-} f
    wait_for "${4:-3000}" eval 'f=$(probe foreground | iconv -f CP1251 -t UTF-8) &&
        [ "${f#* * }" = "$title" ] && { [ -z "$fx" ] || [ "${f%% *}" = "$fx" ]; } &&
        { [ -z "$fy" ] || [ "$(cut -d" " -f2 <<<"$f")" = "$fy" ]; }'
}

# end_readers: ends the readers a failed case left running, so that their
# dialogs and message boxes do not take the next case's keys.
end_readers() {
    local pid
    for pid in "${readers[@]}"; do
        if _zorva_alive "$pid"; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    readers=()
    reader_pid=
}

# ---- clicks ------------------------------------------------------------------

last_click_ms=0
last_click_x=-10000
last_click_y=-10000

# click_at X Y [double]: a left click at screen X Y. Wine makes a double
# click of two clicks within the double-click time and rectangle, whatever
# was meant, so a single click near the last one first waits that time out.
# The pause after the move lets Wine see the pointer arrive before the button.
click_at() {
    [ "${3:-}" = double ] || click_gap "$1" "$2"
    xdotool mousemove "$1" "$2" sleep 0.05 click ${3:+--repeat 2 --delay 60} 1 2>/dev/null
    clicked "$1" "$2"
}

# click_gap X Y: waits until a button pressed at X Y cannot make a double
# click with the last one (100 ms to spare for the X server's clock).
click_gap() {
    local dx=$(($1 - last_click_x)) dy=$(($2 - last_click_y)) left
    [ "${dx#-}" -le "$DBL_CX" ] && [ "${dy#-}" -le "$DBL_CY" ] || return 0
    left=$((last_click_ms + DBL_MS + 100 - $(now_ms)))
    [ "$left" -le 0 ] || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
}

# clicked X Y: a button went up at X Y just now.
clicked() { last_click_ms=$(now_ms) last_click_x=$1 last_click_y=$2; }

# ---- images -----------------------------------------------------------------

# grab FILE X Y W H: one region of the screen. Pop-up menus only show in a
# grab of the root window (xwd draws them as black boxes).
grab() {
    import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1" 2>/dev/null
}

shoot() { import -window root "$1" 2>/dev/null; }

# crop SRC X Y W H DST
crop() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}

# same A B: true when two images are pixel-identical.
same() {
    compare -metric AE "$1" "$2" null: >/dev/null 2>&1
}

# diff_count A B: how many pixels differ.
diff_count() {
    compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | cut -d' ' -f1
}

# diff_box A B: the bounding box "WxH+X+Y" of the pixels that differ
# between two images of one size; "0x0+0+0" when none do.
diff_box() {
    convert "$1" "$2" -compose difference -composite -format '%@' info: 2>/dev/null
}

# Dark pixels (grey level below 40 %): text, arrows, outlines.
count_dark() {
    convert "$1" -colorspace Gray -threshold 40% -format '%[fx:round(w*h*(1-mean))]' info:
}

# dark_bands FILE: runs of rows that hold dark pixels, as "first last width"
# lines, width being the span from the leftmost to the rightmost dark pixel.
# Grey separators and frames are not dark, so in a menu each band is a line
# of item text.
dark_bands() {
    convert "$1" -colorspace Gray -threshold 40% -depth 8 txt:- | awk '
        NR > 1 {
            split($1, p, "[,:]"); x = p[1] + 0; y = p[2] + 0
            if (y > maxy) maxy = y
            if ($0 ~ /#000000|gray\(0\)/) {
                d[y] = 1
                if (!(y in lo) || x < lo[y]) lo[y] = x
                if (!(y in hi) || x > hi[y]) hi[y] = x
            }
        }
        END {
            a = -1
            for (y = 0; y <= maxy + 1; y++) {
                if (y in d) {
                    if (a < 0) { a = y; l = lo[y]; r = hi[y] }
                    if (lo[y] < l) l = lo[y]
                    if (hi[y] > r) r = hi[y]
                } else if (a >= 0) {
                    print a, y - 1, r - l + 1; a = -1
                }
            }
        }'
}

# ---- the reader's life -------------------------------------------------------
# The caller sets $base, where reader.log and failure screenshots go.

readers=()

# start_reader EXE [ARG...]: starts it in the background; sets $reader_pid.
start_reader() {
    wine "$@" >>"$base/reader.log" 2>&1 &
    reader_pid=$!
    readers+=("$reader_pid")
}

# await_title TITLE [MS]: waits for the reader's window to carry TITLE;
# sets $win and the layout.
await_title() {
    local title=$1 w=
    wait_for "${2:-30000}" eval 'w=$(find_window "$title"); [ -n "$w" ] || ! _zorva_alive "$reader_pid"' &&
        [ -n "$w" ] || return 1
    win=$w
    layout
}

title_is() { [ "$(xdotool getwindowname "$win" 2>/dev/null)" = "$1" ]; }

window_names() {
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|'
}

# close_reader NAME: the close box, then the exit code.
close_reader() {
    local rc
    click_close_box
    if ! wait_for 8000 eval '! _zorva_alive "$reader_pid"'; then
        shoot "$base/left-running.png"
        fail "$1" "the reader still runs 8 s after a click on the close box (windows: $(window_names))"
        return 1
    fi
    wait "$reader_pid"
    rc=$?
    reader_pid=
    if [ "$rc" -eq 0 ]; then
        ok "$1: the close box ends the reader with exit code 0"
    else
        fail "$1" "the reader ended with exit code $rc"
        return 1
    fi
}

# ---- the reader's window ----------------------------------------------------

find_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Sets X Y WIDTH HEIGHT of window $1.
geometry() {
    local out
    out=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
    eval "$(printf '%s\n' "$out" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$')"
}

# Screen rectangles of the whole window (X Y WIDTH HEIGHT), the client area
# as Wine has it, the view's client area (inside its one-pixel border), the
# scroll bar's top left and the panel's inside.
layout() {
    local out title
    title=$(xdotool getwindowname "$win" 2>/dev/null) || return 1
    out=$(probe client "$title") || return 1
    read -r _ X Y WIDTH HEIGHT _ CX CY CW CH <<<"$out"
    [ -n "$CH" ] || return 1
    VX=$((CX + 1)) VY=$((CY + PANEL_H + 1))
    VW=$((CW - SCROLL_W - 2)) VH=$((CH - PANEL_H - 2))
    SX=$((CX + CW - SCROLL_W)) SY=$((CY + PANEL_H))
    PX=$((CX + PANEL_IN)) PY=$((CY + PANEL_IN))
}

grab_view() { grab "$1" "$VX" "$VY" "$VW" "$VH"; }

# The percent readout: the panel right of its x 400, 20 rows from y 5.
grab_percent() { grab "$1" $((PX + 400)) $((PY + 5)) $((CW - 2 * PANEL_IN - 400)) 20; }

# Everything under the caption: menu bar and client area.
grab_below_caption() { grab "$1" "$X" $((Y + FRAME + CAPTION_H)) "$WIDTH" $((HEIGHT - FRAME - CAPTION_H)); }

# The middle of the caption's close box and a point on the caption's text
# side, for a window X Y WIDTH.
close_box_x() { echo $(($1 + $3 - FRAME - CAPTION_BUTTON / 2 - 1)); }
caption_y() { echo $(($2 + FRAME + CAPTION_H / 2)); }

# longest_dark_run FILE: the longest run of dark pixels in any one row. The
# strokes of letters are a few pixels long; a highlighted word is a solid
# bar of the text colour as wide as the word.
longest_dark_run() {
    convert "$1" -colorspace Gray -threshold 40% -depth 8 txt:- | awk '
        NR > 1 {
            split($1, p, "[,:]"); x = p[1] + 0; y = p[2] + 0
            dark = $0 ~ /#000000|gray\(0\)/
            if (y != row) { row = y; run = 0 }
            run = dark && x == last + 1 ? run + 1 : (dark ? 1 : 0)
            last = dark ? x : -2
            if (run > best) best = run
        }
        END { print best + 0 }'
}

# stable GRABBER FILE: grabs until two grabs 60 ms apart agree, since a
# paint may be under way.
stable() {
    local grabber=$1 out=$2 tmp="$2.tmp.png" i
    "$grabber" "$out"
    for i in $(seq 30); do
        sleep 0.06
        "$grabber" "$tmp"
        if same "$out" "$tmp"; then
            rm -f "$tmp"
            return 0
        fi
        mv -f "$tmp" "$out"
    done
    return 1
}

# observe PREV OUT MS: the view after an action. Waits up to MS for it to
# differ from PREV and then to settle; false when it never changed.
observe() {
    local t0
    t0=$(now_ms)
    while :; do
        grab_view "$2"
        same "$1" "$2" || break
        [ $(( $(now_ms) - t0 )) -ge "$3" ] && return 1
        sleep 0.05
    done
    stable grab_view "$2"
    return 0
}

# Typed keys go through XTEST to the window with the X focus. Nothing has it
# at start without a window manager, so it is given as a window manager would.
# (Inside the strings that wait_for evaluates, $1 would be wait_for's own
# argument, hence the named copies.)
focus_on() {
    local target=$1
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ] && return 0
    xdotool windowfocus "$target" 2>/dev/null
    wait_for 2000 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]'
}

press() {
    focus_on "$win"
    xdotool key "$@" 2>/dev/null
}

# Waits until Wine itself has moved the focus to window $1 (a dialog),
# so that keys reach it.
await_focus() {
    local target=$1
    wait_for "${2:-3000}" eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]'
}

# type_text TEXT: types TEXT into the focused box, replacing what it holds,
# and reads the box back; retypes up to three times when it does not hold
# TEXT. For a character that is not on the keyboard map xdotool remaps a key
# just for it, and Wine drops or mistypes such a character when it comes
# hard on the previous key or while the machine is busy (measured: 3 of 3
# runs of the settings faults under load typed a Cyrillic path that the open
# dialog refused as "Некорректный символ в записи пути").
type_text() {
    local want got try
    want=$(printf '%s' "$1" | iconv -f UTF-8 -t CP1251 | od -An -v -tx1 | tr -d ' \n')
    for try in 1 2 3 4; do
        # The box starts selected; a retry selects the whole line first.
        [ "$try" -eq 1 ] || xdotool key End shift+Home 2>/dev/null
        type_keys "$1"
        wait_for 1000 eval 'got=$(probe focus | od -An -v -tx1 | tr -d " \n"); [ "$got" = "$want" ]' && return 0
        echo "typing '$1' (try $try): the box holds '$(probe focus | iconv -f CP1251 -t UTF-8 2>/dev/null)'"
    done
    return 1
}

# type_keys TEXT: the keys of TEXT, unchecked. Characters off the keyboard
# map go one by one with pauses; ASCII goes quickly.
type_keys() {
    local s=$1 chunk= c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        if [[ $c == [\ -~] ]]; then
            chunk+=$c
            continue
        fi
        [ -z "$chunk" ] || xdotool type --delay 10 "$chunk" 2>/dev/null
        chunk=
        sleep 0.03
        xdotool type --delay 50 "$c" 2>/dev/null
        sleep 0.03
    done
    [ -z "$chunk" ] || xdotool type --delay 10 "$chunk" 2>/dev/null
}

# Clicks the caption's close box of $win, the way a person closes it;
# xdotool windowclose would only destroy the X window behind Wine's back.
click_close_box() {
    layout || geometry "$win" || return 1
    click_at "$(close_box_x "$X" "$Y" "$WIDTH")" "$(caption_y "$X" "$Y")"
}

# ---- another program holding a file -------------------------------------------
# The caller sets $holder_exe (zorva_hold_file.exe) and $base.

# hold FILE FLAG [shareread]: the helper holds FILE until FLAG exists,
# sharing nothing, or sharing reading as an editor does.
hold() {
    rm -f "$2"
    : >"$base/holder.log"
    wine "$holder_exe" "$(wine_path "$1")" "$(wine_path "$2")" ${3:+"$3"} >"$base/holder.log" 2>&1 &
    holder_pid=$!
    wait_for 10000 eval 'grep -q "^held" "$base/holder.log" || ! _zorva_alive "$holder_pid"' &&
        grep -q "^held" "$base/holder.log"
}

release() {
    local rc
    : >"$1"
    wait_for 5000 eval '! _zorva_alive "$holder_pid"'
    wait "$holder_pid"
    rc=$?
    holder_pid=
    rm -f "$1"
    [ "$rc" -eq 0 ] && grep -q "^released" "$base/holder.log"
}

# ---- paths and the settings file ---------------------------------------------

# The path as the reader sees it: Wine maps / to drive Z:.
wine_path() { printf 'Z:%s' "${1//\//\\}"; }

# Bytes of a UTF-8 text in Windows-1251, as hex.
hex1251() { printf '%s' "$1" | iconv -f UTF-8 -t CP1251 | od -An -v -tx1 | tr -d ' \n'; }

# Prints the settings file field by field: names and paths as hex bytes.
# Fails, saying where, when a count or a length runs past the file's end,
# so a file cut short or written over half-way does not decode.
decode_cfg() {
    python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
def need(o, n, what):
    if o + n > len(b):
        sys.exit("%s at %d runs past the end (%d bytes)" % (what, o, len(b)))
def d(o, what="dword"):
    need(o, 4, what)
    return struct.unpack_from("<I", b, o)[0]
need(0, 189, "the fixed part")
print("length", len(b))
print("magic", b[0:13].hex())
print("consts", *[d(o) for o in (13, 17, 21, 25, 29)])
print("stdname", b[33:45].hex())
print("flags", d(117))
print("rect", *struct.unpack_from("<4i", b, 125))
o = 189
n = d(o, "the record count"); o += 4
print("records", n)
for i in range(n):
    head, offset, size = d(o, "record %d" % (i + 1)), d(o + 4), d(o + 8)
    if head < 12:
        sys.exit("record %d at %d has a head length of %d" % (i + 1, o, head))
    need(o, head, "the name of record %d" % (i + 1))
    name = b[o + 12:o + head]
    extra = d(o + head, "the extra count of record %d" % (i + 1))
    need(o + head, 8 + 4 * extra, "the tail of record %d" % (i + 1))
    print("record", name.hex(), size, offset, head, extra)
    print("reserved", i + 1, d(o + head + 4))
    o += head + 8 + 4 * extra
m = d(o, "the recent count"); o += 4
if m > 10:
    sys.exit("%d recent entries" % m)
print("recent", m)
for i in range(m):
    e = d(o, "recent entry %d" % (i + 1))
    if e < 4:
        sys.exit("recent entry %d at %d has a length of %d" % (i + 1, o, e))
    need(o, e, "the path of recent entry %d" % (i + 1))
    print("entry", b[o + 4:o + e].hex())
    o += e
print("end", o)
PY
}

# The open dialog, as a reader uses it; the script sets OPEN_TITLE and base.
# open_dialog: Ctrl+O in $win; sets $dlg to the new open dialog, focused.
open_dialog() {
    local before
    before=$(xdotool search --onlyvisible --name "^$OPEN_TITLE\$" 2>/dev/null)
    press ctrl+o
    wait_for 5000 eval 'dlg=$(xdotool search --onlyvisible --name "^$OPEN_TITLE\$" 2>/dev/null |
        grep -vxF -f <(printf "%s\n" $before) | head -n 1); [ -n "$dlg" ]' || return 1
    await_focus "$dlg" || focus_on "$dlg"
    await_foreground "$OPEN_TITLE"
}

# open_by_dialog NAME PATH: the full Wine path of PATH typed into the dialog
# (its name box starts selected), Enter, and the book's title.
open_by_dialog() {
    local dlg
    if ! open_dialog; then
        fail "$1" "no window titled '$OPEN_TITLE' within 5 s of Ctrl+O"
        return 1
    fi
    if ! type_text "$(wine_path "$2")"; then
        fail "$1" "the open dialog's name box never held the typed path"
        return 1
    fi
    xdotool key Return 2>/dev/null
    if ! await_title "Zorvaline - $(basename "$2")" 5000; then
        shoot "$base/open-failed.png"
        fail "$1" "no window titled 'Zorvaline - $(basename "$2")' (windows: $(window_names); see open-failed.png)"
        return 1
    fi
    ok "$1: title 'Zorvaline - $(basename "$2")'"
}

# page_on N NAME OUT: N Next keys, each showing a new page; OUT the last.
page_on() {
    local i
    stable grab_view "$base/tmp-prev.png"
    for i in $(seq "$1"); do
        press Next
        if ! observe "$base/tmp-prev.png" "$base/tmp-cur.png" 3000; then
            fail "$2" "Next number $i did not change the view"
            return 1
        fi
        mv -f "$base/tmp-cur.png" "$base/tmp-prev.png"
    done
    mv -f "$base/tmp-prev.png" "$3"
    ok "$2: $1 Next key(s), each a new page"
}

# make_book FILE N TAG: N numbered CR LF lines, so that every page looks
# different.
make_book() {
    awk -v n="$2" -v tag="$3" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "%s, line %d: a quiet road %d runs past the old mill %d and the river.\r\n", tag, i, i * 7, i * 13
    }' >"$1"
}
