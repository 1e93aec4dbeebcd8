#!/usr/bin/env bash
# Starts the reader under Wine.
#
#   tools/start-reader.sh EXE [SCREENSHOT.png]
#
# With a working DISPLAY the reader runs there until the user closes it; the
# exit status is the reader's.
# Without one (or with ZORVA_OWN_XVFB=1) it runs on a private Xvfb: the script
# waits for the main window, saves a screenshot of the whole screen
# (default build/zorvaline-screenshot.png in the repository), closes the
# reader and exits 0 only when the window appeared and the screenshot exists.
#
# Environment:
#   ZORVA_WINE_DIR        session directory (default build/wine, the one
#                         tools/test.sh uses, so the prefix is made once)
#   ZORVA_WINDOW_TIMEOUT  seconds to wait for the window (default 30)
#   ZORVA_READER_TITLE    title regex (default '^Zorvaline - Без имени$')

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 EXE [SCREENSHOT.png]" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd -P)
root=$(dirname "$here")
. "$here/wine-session.sh"

exe=$1
if [ ! -f "$exe" ]; then
    echo "start-reader: no such file: $exe" >&2
    exit 1
fi
shot=${2:-$root/build/zorvaline-screenshot.png}
title=${ZORVA_READER_TITLE:-'^Zorvaline - Без имени$'}
wait_s=${ZORVA_WINDOW_TIMEOUT:-30}

trap wine_session_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

wine_session_start "${ZORVA_WINE_DIR:-$root/build/wine}" || exit 1

if [ "$ZORVA_SESSION_OWN_XVFB" != 1 ]; then
    [ $# -eq 2 ] && echo "start-reader: a display is in use, so no screenshot is taken" >&2
    wine "$exe" </dev/null
    exit $?
fi

log="$ZORVA_SESSION_DIR/reader.log"
wine "$exe" </dev/null >"$log" 2>&1 &
pid=$!

win=
t0=$(_zorva_now)
while [ $(( $(_zorva_now) - t0 )) -lt $(( wait_s * 10 )) ]; do
    if ! _zorva_alive "$pid"; then
        wait "$pid"
        echo "start-reader: the reader ended (exit code $?) before its window appeared" >&2
        iconv -c -f CP1251 -t UTF-8 "$log" | tr -d '\r' | sed 's/^/  /' >&2
        exit 1
    fi
    # --onlyvisible: the window exists a moment before it is mapped.
    win=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.2
done
if [ -z "$win" ]; then
    echo "start-reader: no window matching '$title' within $wait_s s" >&2
    exit 1
fi
echo "start-reader: window $win after $(_zorva_elapsed "$t0")"

mkdir -p "$(dirname "$shot")" || exit 1
shot="$(cd "$(dirname "$shot")" && pwd -P)/$(basename "$shot")"
rm -f "$shot"
# Give the first paint time; a screen of one colour means it has not
# happened yet (or the desktop is still black), so try again.
colours=0
for i in 1 2 3 4 5; do
    sleep 1
    import -window root "$shot" 2>/dev/null || continue
    colours=$(identify -format '%k' "$shot" 2>/dev/null)
    [ "${colours:-0}" -gt 1 ] 2>/dev/null && break
done
if [ ! -s "$shot" ] || ! [ "${colours:-0}" -gt 1 ] 2>/dev/null; then
    echo "start-reader: the screenshot is missing or blank: $shot" >&2
    exit 1
fi
echo "Screenshot of the running reader: $shot"

# Clicking the caption's close box closes it as a user would, so it saves
# its state; windowclose would only drop the X window under the desktop.
width=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null | sed -n 's/^WIDTH=//p')
if [ -n "$width" ]; then
    xdotool mousemove --window "$win" $(( width - 14 )) 13 click 1 2>/dev/null
fi
for i in $(seq 50); do
    _zorva_alive "$pid" || break
    sleep 0.1
done
if _zorva_alive "$pid"; then
    echo "start-reader: the reader did not close on the close box; killing it" >&2
    kill "$pid" 2>/dev/null
    sleep 1
    _zorva_alive "$pid" && kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
else
    wait "$pid"
    echo "start-reader: the reader closed (exit code $?)"
fi
exit 0
