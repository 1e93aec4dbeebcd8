#!/usr/bin/env bash
# Runs Windows test exes under Wine, one after another.
#
#   tools/run-wine-tests.sh WORKDIR EXE [EXE...]
#
# WORKDIR holds the Wine prefix (created on first use, then reused) and
# logs/NAME.log, each exe's output converted to UTF-8.
# Environment:
#   ZORVA_GTEST_ARGS      extra arguments for every exe, split on spaces
#                         (e.g. "--gtest_filter=Layout.*")
#   ZORVA_TEST_TIMEOUT    seconds allowed per exe (default 600)
#   ZORVA_OWN_XVFB=1      use a private Xvfb even when DISPLAY works
# Exit status: 0 when every exe exited 0, else the first failing exe's
# code (124 when it timed out, 127 when it was missing).

if [ $# -lt 2 ]; then
    echo "usage: $0 WORKDIR EXE [EXE...]" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd -P)
. "$here/wine-session.sh"

workdir=$1
shift

trap wine_session_stop EXIT
# Without these the EXIT trap would not run on Ctrl+C or a CI kill.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

wine_session_start "$workdir" || exit 1

timeout_s=${ZORVA_TEST_TIMEOUT:-600}
logdir="$ZORVA_SESSION_DIR/logs"
mkdir -p "$logdir" || exit 1
read -r -a extra <<<"${ZORVA_GTEST_ARGS:-}"

failed=()
first_rc=0
summary=()
for exe in "$@"; do
    name=$(basename "$exe")
    if [ ! -f "$exe" ]; then
        echo "=== $name: not found ($exe)"
        failed+=("$name")
        [ "$first_rc" = 0 ] && first_rc=127
        summary+=("MISSING $name")
        continue
    fi
    echo "=== running $name ${extra[*]}"
    t0=$(_zorva_now)
    # Into a file, not a pipe: processes the exe starts may keep its output
    # descriptors open long after it ends, and iconv does not stream anyway.
    log="$logdir/${name%.*}.log"
    timeout -k 10 "$timeout_s" wine "$exe" "${extra[@]}" </dev/null >"$log.raw" 2>&1
    rc=$?
    # The exe writes Windows-1251 with CR LF; -c skips the one byte (0x98)
    # that Windows-1251 leaves undefined instead of stopping there.
    iconv -c -f CP1251 -t UTF-8 <"$log.raw" | tr -d '\r' >"$log"
    rm -f "$log.raw"
    cat "$log"
    took=$(_zorva_elapsed "$t0")
    if [ "$rc" = 0 ]; then
        echo "=== $name: passed ($took)"
        summary+=("ok      $name ($took)")
    else
        case $rc in
            124|137) why="timed out after ${timeout_s} s" ;;
            *) why="exit code $rc" ;;
        esac
        echo "=== $name: FAILED, $why ($took)"
        failed+=("$name")
        [ "$first_rc" = 0 ] && first_rc=$rc
        summary+=("FAILED  $name: $why")
    fi
done

echo "=== summary"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "=== ${#failed[@]} of $# failed: ${failed[*]}"
    exit "$first_rc"
fi
echo "=== all $# passed"
exit 0
