#!/usr/bin/env bash
# Checks the release zip as a Windows user gets it: exactly Zorvaline.exe
# (the PE32 that was built, with its manifest), Zorvaline.chm and a Russian
# readme.txt in Windows-1251 with CR LF; then unpacks it into a fresh folder
# and starts the exe there under Wine, as a user would after unpacking.
#
#   tests/blackbox/package.sh ZIP BUILT_EXE [WORKDIR]
#
# BUILT_EXE is build/windows/shell/Zorvaline.exe, beside whose build the
# helper zorva_probe.exe is found. Prints "ok NAME" or "FAIL NAME: why".

. "$(dirname "$0")/lib.sh"
blackbox_begin package ZIP:zip BUILT_EXE:built -- "$@"
TITLE='Zorvaline - Без имени'

names=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
if [ "$names" = "Zorvaline.chm Zorvaline.exe readme.txt" ]; then
    ok "the zip holds exactly Zorvaline.exe, Zorvaline.chm and readme.txt"
else
    fail "zip contents" "it holds: $names"
fi

blackbox_session package "$built"
mkdir -p "$base/unpacked" || exit 1
app=$base/unpacked
if ! unzip -q "$zip" -d "$app"; then
    fail "unpack" "unzip failed"
    exit 1
fi

exe=$app/Zorvaline.exe
if ! file "$exe" | grep -q 'PE32 executable (GUI) Intel 80386'; then
    fail "exe" "not a PE32 GUI exe: $(file -b "$exe")"
elif ! cmp -s "$exe" "$built"; then
    fail "exe" "differs from the built $built"
else
    ok "Zorvaline.exe is the PE32 GUI exe that was built"
fi

# The manifest as Windows reads it: resource type 24, id 1.
manifest=$(i686-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | sed -n '/^1 24 /,/^END/p')
os_ids=$(grep -o 'supportedOS Id=""{[0-9a-f-]*}""' <<<"$manifest" | grep -o '{[^}]*}' | sort | tr '\n' ' ')
want_ids='{1f676c76-80e1-4239-95bb-83d0f6d0da78} {35138b9a-5d96-4fbd-8e2d-a2440225f93a} {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} '
if [ -z "$manifest" ]; then
    fail "manifest" "the exe has no RT_MANIFEST resource 1"
elif ! grep -q 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' <<<"$manifest"; then
    fail "manifest" "no dependency on common controls 6.0.0.0"
elif ! grep -q 'requestedExecutionLevel level=""asInvoker""' <<<"$manifest"; then
    fail "manifest" "no requestedExecutionLevel asInvoker"
elif [ "$os_ids" != "$want_ids" ]; then
    fail "manifest" "supportedOS entries: $os_ids; expected Windows 7, 8, 8.1 and 10/11"
elif ! grep -q '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>' <<<"$manifest" ||
    ! grep -q '<dpiAware[^>]*>true/pm</dpiAware>' <<<"$manifest"; then
    fail "manifest" "no per-monitor DPI awareness (dpiAwareness PerMonitorV2, PerMonitor; dpiAware true/pm)"
else
    ok "the exe's manifest: common controls 6, Windows 7 to 11, asInvoker, per-monitor DPI aware"
fi

if [ "$(head -c 4 "$app/Zorvaline.chm")" = ITSF ]; then
    ok "Zorvaline.chm starts with ITSF"
else
    fail "chm" "Zorvaline.chm does not start with ITSF"
fi

why=$(python3 - "$app/readme.txt" <<'PY'
import re, sys
def bad(why):
    print(why)
    sys.exit(1)
b = open(sys.argv[1], "rb").read()
try:
    t = b.decode("cp1251")
except UnicodeDecodeError as e:
    bad("not Windows-1251: %s" % e)
try:
    b.decode("utf-8")
    bad("it is UTF-8, not Windows-1251")
except UnicodeDecodeError:
    pass
if b"\n" not in b or re.search(rb"(?<!\r)\n|\r(?!\n)", b):
    bad("line ends are not all CR LF")
if len(re.findall("[А-Яа-яЁё]", t)) < 200:
    bad("hardly any Russian text")
for word in ("zorva.cfg", "Zorvaline.exe"):
    if word not in t:
        bad("does not mention " + word)
PY
)
if [ -z "$why" ]; then
    ok "readme.txt: Russian in Windows-1251, CR LF, names zorva.cfg"
else
    fail "readme" "$why"
fi

t0=$(now_ms)
start_reader "$exe"
if await_title "$TITLE"; then
    ok "the unpacked exe starts: window '$TITLE' after $(( $(now_ms) - t0 )) ms"
    wait_for 5000 eval 'grab_view "$base/view.png"; [ "$(count_dark "$base/view.png")" -gt 0 ]'
    stable grab_view "$base/view.png"
    shoot "$base/started.png"
    # The manifest in effect: the process runs on the side-by-side comctl32 6.
    dll=$(probe module "$TITLE" comctl32.dll)
    if [[ ${dll,,} == *'\winsxs\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.'* ]]; then
        ok "the unpacked exe runs on common controls 6 ($dll)"
    else
        fail "common controls" "comctl32 loaded from '${dll:-nowhere}'"
    fi
    if close_reader "unpacked exe"; then
        if [ -s "$app/zorva.cfg" ]; then
            ok "settings written beside the unpacked exe, as the readme says"
        else
            fail "settings" "no zorva.cfg beside the unpacked exe after it closed"
        fi
    fi
else
    shoot "$base/no-window.png"
    fail "start" "no window '$TITLE' from the unpacked exe (see $base/no-window.png, $base/reader.log)"
fi

wine_session_stop
echo "package: $passed passed, $failed failed (screenshot $base/started.png)"
[ "$failed" -eq 0 ]
