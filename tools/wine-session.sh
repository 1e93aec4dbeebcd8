# Wine session for running Zorvaline's Windows exes on Linux.
# Source it from bash:
#
#   . tools/wine-session.sh
#   wine_session_start DIR     # prefix in DIR/prefix, own Xvfb when needed
#   trap wine_session_stop EXIT
#   wine some.exe
#   wine_session_stop          # safe to call again, and from a trap
#
# Environment read:
#   DISPLAY            used when an X server answers on it
#   ZORVA_OWN_XVFB=1   always start a private Xvfb, even when DISPLAY works
#   ZORVA_WINEDEBUG    overrides WINEDEBUG=-all, for debugging Wine itself
#   ZORVA_LOCALE       the locale the session runs under (default ru_RU.UTF-8);
#                      en_US.UTF-8 is made into build/locale when the machine
#                      lacks it. A prefix keeps the locale it was made under:
#                      give each locale its own DIR.
#   ZORVA_WINE_DPI     the display's DPI for the prefix (LogPixels), set
#                      before the session's server starts; keep one DIR per DPI
# Set after wine_session_start:
#   WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL DISPLAY (exported), and
#   LOCPATH when the locale was made here
#   ZORVA_SESSION_OWN_XVFB  1 when DISPLAY is the session's own Xvfb, else 0
#
# One session per DIR at a time: a second one waits on DIR/session.lock,
# because both would share one wineserver and one virtual desktop.

ZORVA_SESSION_SCREEN=1024x768

# Defined up front so callers may use set -u; a second sourcing keeps them.
: "${ZORVA_SESSION_DIR:=}" "${ZORVA_SESSION_PREFIX:=}" "${ZORVA_SESSION_LOCK_FD:=}"
: "${ZORVA_SESSION_XVFB_PID:=}" "${ZORVA_SESSION_XVFB_DISPLAY:=}" "${ZORVA_SESSION_OWN_XVFB:=0}"
: "${ZORVA_SESSION_HAD_DISPLAY:=}" "${ZORVA_SESSION_SAVED_DISPLAY:=}"

_zorva_log() { printf 'wine-session: %s\n' "$*" >&2; }

ZORVA_SESSION_LOCALE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build/locale"

# Exports LC_ALL=$1, making the locale with localedef when the machine lacks
# it. LOCPATH then hides every other locale from the session's processes;
# without the locale Wine cannot create files with Cyrillic names.
_zorva_use_locale() {
    local want=$1 lang=${1%%.*} dir="$ZORVA_SESSION_LOCALE_DIR"
    if locale -a 2>/dev/null | grep -qix "${lang}\.utf-\?8"; then
        export LC_ALL="$want"
        return 0
    fi
    if [ ! -f "$dir/$want/LC_CTYPE" ]; then
        mkdir -p "$dir" || return 1
        # localedef warns and exits 1 on harmless notes; the result decides.
        localedef -i "$lang" -f UTF-8 "$dir/$want" >"$dir/$want.log" 2>&1 || :
        [ -f "$dir/$want/LC_CTYPE" ] || { _zorva_log "localedef could not make $want (see $dir/$want.log)"; return 1; }
    fi
    export LOCPATH="$dir"
    # For the programs started from here; this shell, which read LOCPATH at
    # its start, warns that it cannot find the locale itself.
    export LC_ALL="$want" 2>/dev/null
}

# The time in tenths of a second, for the timing messages.
_zorva_now() { local t; t=$(date +%s%N); echo $(( t / 100000000 )); }

_zorva_elapsed() {
    local d=$(( $(_zorva_now) - $1 ))
    printf '%d.%d s' $(( d / 10 )) $(( d % 10 ))
}

# True when an X server answers on display $1.
_zorva_display_ok() {
    [ -n "${1:-}" ] || return 1
    if command -v xdpyinfo >/dev/null 2>&1; then
        DISPLAY="$1" timeout 5 xdpyinfo </dev/null >/dev/null 2>&1
    else
        DISPLAY="$1" timeout 5 xdotool getdisplaygeometry </dev/null >/dev/null 2>&1
    fi
}

# True while process $1 runs (a zombie child does not count).
_zorva_alive() {
    local state
    [ -r "/proc/$1/stat" ] || return 1
    state=$(sed 's/^.*) \(.\).*$/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Starts Xvfb on the first free display of :90..:140 and exports DISPLAY.
_zorva_start_xvfb() {
    local n pid i log="$ZORVA_SESSION_DIR/xvfb.log"
    for n in $(seq 90 140); do
        # Another server, or a stale lock Xvfb would refuse or race us for.
        [ -e "/tmp/.X$n-lock" ] && continue
        [ -e "/tmp/.X11-unix/X$n" ] && continue
        # stdin from /dev/null: CI may run with stdin closed, and a server
        # holding fd 0 confuses later redirections.
        Xvfb ":$n" -screen 0 "${ZORVA_SESSION_SCREEN}x24" -nolisten tcp -noreset \
            </dev/null >"$log" 2>&1 {ZORVA_SESSION_LOCK_FD}>&- &
        pid=$!
        for i in $(seq 100); do
            _zorva_alive "$pid" || break
            # The display must be this server's: another one started at the
            # same moment may answer on it while this one gives up.
            if _zorva_display_ok ":$n" && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
                ZORVA_SESSION_XVFB_PID=$pid
                ZORVA_SESSION_XVFB_DISPLAY=":$n"
                export DISPLAY=":$n"
                ZORVA_SESSION_OWN_XVFB=1
                _zorva_log "Xvfb on :$n (pid $pid)"
                return 0
            fi
            sleep 0.1
        done
        # Lost a race for this number, or it never answered: try the next.
        kill "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    done
    _zorva_log "could not start Xvfb on any of :90..:140 (see $log)"
    return 1
}

# Creates or completes the prefix; skipped when the stamp says it is done.
_zorva_prepare_prefix() {
    local stamp="$WINEPREFIX/.zorva-prefix-ready" want t0 fonts
    want="$(wine --version 2>/dev/null) desktop=$ZORVA_SESSION_SCREEN"
    if [ -f "$stamp" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
        # WINEARCH must not contradict an existing prefix.
        unset WINEARCH
        return 0
    fi
    t0=$(_zorva_now)
    if [ -f "$WINEPREFIX/system.reg" ]; then
        unset WINEARCH
        _zorva_log "completing prefix $WINEPREFIX"
    else
        export WINEARCH=win32
        _zorva_log "creating prefix $WINEPREFIX (about half a minute)"
    fi
    mkdir -p "$WINEPREFIX" || return 1
    wineboot -i </dev/null >>"$ZORVA_SESSION_DIR/wineboot.log" 2>&1 {ZORVA_SESSION_LOCK_FD}>&- || {
        _zorva_log "wineboot failed (see $ZORVA_SESSION_DIR/wineboot.log)"
        return 1
    }
    timeout 120 wineserver -w || :
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    # Debian's Wine does not find its own fonts otherwise: no Tahoma,
    # MS Sans Serif or Marlett, and caption buttons turn into letters.
    if [ -d /usr/share/wine/fonts ]; then
        mkdir -p "$fonts" && cp -f /usr/share/wine/fonts/* "$fonts/" || return 1
    else
        _zorva_log "warning: /usr/share/wine/fonts missing (package fonts-wine)"
    fi
    # A virtual desktop gives frames and keeps focus without a window manager.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
        </dev/null >/dev/null 2>&1 {ZORVA_SESSION_LOCK_FD}>&- &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$ZORVA_SESSION_SCREEN" /f \
        </dev/null >/dev/null 2>&1 {ZORVA_SESSION_LOCK_FD}>&- || {
        _zorva_log "setting the virtual desktop failed"
        return 1
    }
    # The registry reaches the disk only when the server exits.
    timeout 120 wineserver -w || :
    printf '%s\n' "$want" >"$stamp" || return 1
    _zorva_log "prefix ready in $(_zorva_elapsed "$t0")"
}

# Wine reads LogPixels when its server starts: written, then the server
# that wrote it ended, so that the session's own server reads it.
_zorva_set_dpi() {
    [ -n "${ZORVA_WINE_DPI:-}" ] || return 0
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$ZORVA_WINE_DPI" /f \
        </dev/null >/dev/null 2>&1 {ZORVA_SESSION_LOCK_FD}>&- || {
        _zorva_log "setting LogPixels to $ZORVA_WINE_DPI failed"
        return 1
    }
    wineserver -k >/dev/null 2>&1 || :
    timeout 120 wineserver -w || :
    _zorva_log "display at $ZORVA_WINE_DPI DPI"
}

wine_session_start() {
    local dir="${1:-}" t0
    if [ -z "$dir" ]; then
        _zorva_log "usage: wine_session_start DIR"
        return 2
    fi
    if [ -n "$ZORVA_SESSION_DIR" ]; then
        _zorva_log "a session is already running in $ZORVA_SESSION_DIR"
        return 1
    fi
    t0=$(_zorva_now)
    mkdir -p "$dir" || return 1
    dir=$(cd "$dir" && pwd -P) || return 1
    ZORVA_SESSION_DIR="$dir"

    exec {ZORVA_SESSION_LOCK_FD}>>"$dir/session.lock" || { ZORVA_SESSION_DIR=; return 1; }
    if ! flock -n "$ZORVA_SESSION_LOCK_FD"; then
        _zorva_log "waiting for another session using $dir"
        if ! flock -w 900 "$ZORVA_SESSION_LOCK_FD"; then
            _zorva_log "gave up waiting for $dir/session.lock"
            wine_session_stop
            return 1
        fi
    fi

    export WINEPREFIX="$dir/prefix"
    export WINEDEBUG="${ZORVA_WINEDEBUG:--all}"
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ "${ZORVA_LOCALE:-ru_RU.UTF-8}" = ru_RU.UTF-8 ]; then
        export LC_ALL=ru_RU.UTF-8
        if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
            _zorva_log "warning: locale ru_RU.UTF-8 missing; the system's code page is not 1251"
        fi
    else
        _zorva_use_locale "$ZORVA_LOCALE" || { wine_session_stop; return 1; }
    fi
    ZORVA_SESSION_PREFIX="$WINEPREFIX"

    # Holding the lock, any server still running on this prefix is a leftover;
    # its desktop may live on a display that is gone.
    wineserver -k >/dev/null 2>&1 || :
    timeout 15 wineserver -w >/dev/null 2>&1 || :

    ZORVA_SESSION_HAD_DISPLAY=${DISPLAY+1}
    ZORVA_SESSION_SAVED_DISPLAY="${DISPLAY:-}"
    ZORVA_SESSION_OWN_XVFB=0
    if [ "${ZORVA_OWN_XVFB:-0}" = 1 ] || ! _zorva_display_ok "${DISPLAY:-}"; then
        _zorva_start_xvfb || { wine_session_stop; return 1; }
    fi

    _zorva_prepare_prefix || { wine_session_stop; return 1; }
    _zorva_set_dpi || { wine_session_stop; return 1; }

    # A lingering server makes each later exe start in well under a second.
    wineserver -p60 </dev/null >/dev/null 2>&1 {ZORVA_SESSION_LOCK_FD}>&- || :
    # Start the service processes and the desktop now. Each keeps the Unix
    # stderr of the process that started it until the server ends; were that
    # a test's output pipe, the reader of the pipe would wait 60 s for EOF.
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 {ZORVA_SESSION_LOCK_FD}>&- || :
    _zorva_log "session ready in $(_zorva_elapsed "$t0") (DISPLAY=$DISPLAY)"
}

# Wine processes (loader or server) whose WINEPREFIX is $1.
_zorva_prefix_pids() {
    local d exe
    for d in /proc/[0-9]*; do
        exe=$(readlink "$d/exe" 2>/dev/null) || continue
        case "${exe##*/}" in
            wine|wine64|wine-preloader|wine64-preloader|wineserver*) ;;
            *) continue ;;
        esac
        grep -qzxF "WINEPREFIX=$1" "$d/environ" 2>/dev/null && echo "${d#/proc/}"
    done
    return 0
}

wine_session_stop() {
    local pid i left=
    if [ -n "$ZORVA_SESSION_PREFIX" ]; then
        WINEPREFIX="$ZORVA_SESSION_PREFIX" wineserver -k >/dev/null 2>&1 || :
        WINEPREFIX="$ZORVA_SESSION_PREFIX" timeout 15 wineserver -w >/dev/null 2>&1 || :
        # The server is gone at once, but its clients take up to about 2 s
        # to notice; they must not outlive the Xvfb or hold the lock.
        for i in $(seq 50); do
            left=$(_zorva_prefix_pids "$ZORVA_SESSION_PREFIX")
            [ -z "$left" ] && break
            sleep 0.1
        done
        if [ -n "$left" ]; then
            kill -9 $left 2>/dev/null || :
        fi
        ZORVA_SESSION_PREFIX=
    fi
    pid="$ZORVA_SESSION_XVFB_PID"
    if [ -n "$pid" ]; then
        ZORVA_SESSION_XVFB_PID=
        kill "$pid" 2>/dev/null || :
        for i in $(seq 50); do
            _zorva_alive "$pid" || break
            sleep 0.1
        done
        _zorva_alive "$pid" && { kill -9 "$pid" 2>/dev/null || :; }
        wait "$pid" 2>/dev/null || :
        # A killed server leaves its lock behind; remove it only if it is ours.
        local n="${ZORVA_SESSION_XVFB_DISPLAY#:}"
        if [ -n "$n" ] && [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$pid" ]; then
            rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
        fi
        ZORVA_SESSION_XVFB_DISPLAY=
        if [ "$ZORVA_SESSION_HAD_DISPLAY" = 1 ]; then
            export DISPLAY="$ZORVA_SESSION_SAVED_DISPLAY"
        else
            unset DISPLAY
        fi
    fi
    if [ -n "$ZORVA_SESSION_LOCK_FD" ]; then
        exec {ZORVA_SESSION_LOCK_FD}>&-
        ZORVA_SESSION_LOCK_FD=
    fi
    ZORVA_SESSION_DIR=
    ZORVA_SESSION_OWN_XVFB=0
    return 0
}
