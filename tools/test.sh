#!/bin/bash
# Builds and runs every test: native engine, logic and tool tests under
# ASan and UBSan, the picture tool's tests, the same engine and logic tests
# compiled for 32-bit Windows and the window tests of the real program under
# Wine, a short fuzzing run of each target, and a build of the benchmarks so
# they do not rot.
# Starts its own Xvfb and Wine prefix; needs no display.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh || exit 1

passed=0
failed=0
failures=()
stage() {
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then
        passed=$((passed + 1))
        echo "=== $name: passed"
    else
        failed=$((failed + 1))
        failures+=("$name")
        echo "=== $name: FAILED"
    fi
}

# Which product folder includes which, against the layer order; first the
# check's own cases.
layers_check() {
    tests/tools/check_layers_test.sh && tools/check_layers.sh
}

native_tests() {
    tools/build.sh native && ctest --test-dir build/native --output-on-failure
}

windows_build() {
    tools/build.sh windows || return 1
    local exe=build/windows/shell/Zorvaline.exe
    file "$exe" | grep -q 'PE32 executable (GUI) Intel 80386' || { echo "$exe is not a PE32 GUI exe"; return 1; }
    # 4 GB of address space on 64-bit Windows, for large books.
    local flags
    flags=$(i686-w64-mingw32-objdump -p "$exe" | sed -n '/^Characteristics/,/^$/p')
    echo "$flags" | grep -q 'large address aware' || { echo "$exe is not large address aware"; return 1; }
    # Only system DLLs: the exe must run from any folder as it is.
    local dlls
    dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    echo "imports: $(echo $dlls)"
    # The main window procedure is exported under its plain name.
    local exports
    exports=$(i686-w64-mingw32-objdump -p "$exe" |
        awk '/\[Ordinal\/Name Pointer\] Table/ {inside = 1; next} inside && !NF {exit} inside {print $NF}')
    echo "exports: $(echo $exports)"
    [ "$exports" = "WndProc" ] || { echo "the exe must export exactly WndProc"; return 1; }
    for dll in $dlls; do
        case "$dll" in
        kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|comctl32.dll|comdlg32.dll|winmm.dll|shell32.dll|advapi32.dll) ;;
        *) echo "unexpected DLL import: $dll"; return 1 ;;
        esac
    done
}

wine_tests() {
    tools/run-wine-tests.sh "$root/build/wine" build/windows/tests/zorva_engine_tests.exe build/windows/tests/zorva_logic_tests.exe build/windows/tests/zorva_window_tests.exe
}

# The window tests of names and texts beyond Windows-1251 (suites Unicode*)
# and the black-box locale run, in a prefix of their own made under an
# English locale, whose code page is 1252.
english_locale() {
    local log="$root/build/wine-en/logs/zorva_window_tests.log"
    ZORVA_LOCALE=en_US.UTF-8 ZORVA_GTEST_ARGS='--gtest_filter=Unicode*' \
        tools/run-wine-tests.sh "$root/build/wine-en" build/windows/tests/zorva_window_tests.exe || return 1
    # A filter that matched nothing would pass as well.
    grep -qE '^\[  PASSED  \] [1-9][0-9]* test' "$log" || { echo "no Unicode* window test ran"; return 1; }
    tests/blackbox/locale.sh build/windows/shell/Zorvaline.exe "$root/build/wine-en"
}

# The window's sizes at each display scaling: a prefix of its own per DPI,
# since Wine reads the DPI when its server starts.
wine_dpi_tests() {
    local dpi status=0
    for dpi in 96 120 144 192; do
        ZORVA_WINE_DPI=$dpi ZORVA_EXPECT_DPI=$dpi ZORVA_GTEST_ARGS="--gtest_filter=Dpi*" \
            tools/run-wine-tests.sh "$root/build/wine-dpi$dpi" build/windows/tests/zorva_window_tests.exe || status=1
    done
    return "$status"
}

help_check() {
    tests/help/check_help.sh build/windows/shell/Zorvaline.chm
}

blackbox_run() {
    tests/blackbox/run.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_books() {
    tests/blackbox/books.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_settings_faults() {
    tests/blackbox/settings_faults.sh build/windows/shell/Zorvaline.exe build/windows/tests/zorva_hold_file.exe \
        "$root/build/wine"
}

blackbox_people() {
    tests/blackbox/people.sh build/windows/shell/Zorvaline.exe build/windows/tests/zorva_hold_file.exe \
        "$root/build/wine"
}

blackbox_explorer() {
    tests/blackbox/explorer.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_big_book() {
    tests/blackbox/big_book.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_find() {
    tests/blackbox/find.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_comfort() {
    tests/blackbox/comfort.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

blackbox_archives() {
    tests/blackbox/archives.sh build/windows/shell/Zorvaline.exe "$root/build/wine"
}

package_run() {
    local zip
    zip=$(tools/package.sh | tail -n 1) || return 1
    tests/blackbox/package.sh "$zip" build/windows/shell/Zorvaline.exe "$root/build/wine"
}

fuzz_short() {
    tools/build.sh fuzz || return 1
    local target status=0
    for target in engine settings zip; do
        tools/fuzz.sh "$target" 20 || status=1
    done
    return "$status"
}

picture_tool_tests() {
    cmake -S tools/zorva-pictures -B build/pictures -G Ninja >/dev/null &&
        cmake --build build/pictures && ctest --test-dir build/pictures --output-on-failure
}

bench_build() {
    tools/build.sh bench
}

stage "layers of the product folders" layers_check
stage "native tests" native_tests
stage "picture tool tests" picture_tool_tests
stage "windows build" windows_build
stage "help file" help_check
stage "wine tests" wine_tests
stage "under an English locale: Unicode window tests, black-box texts and find" english_locale
stage "wine tests at 96, 120, 144 and 192 DPI" wine_dpi_tests
stage "black-box run of the exe" blackbox_run
stage "black-box run: books and their places" blackbox_books
stage "black-box run: the settings file under faults" blackbox_settings_faults
stage "black-box run: what a reader meets" blackbox_people
stage "black-box run: books from Explorer and a second copy" blackbox_explorer
stage "black-box run: a 200 MB book minimised, restored, resized" blackbox_big_book
stage "black-box run: a phrase found, F3, Ctrl+Z" blackbox_find
stage "black-box run: F11, N, a start in full screen at night" blackbox_comfort
stage "black-box run: a zip of books, its choice, a start at the same entry" blackbox_archives
stage "release zip: contents and a start of its exe" package_run
stage "fuzzing (20 s per target)" fuzz_short
stage "benchmark build" bench_build

if [ "$failed" -ne 0 ]; then
    echo "failed stages: ${failures[*]}"
fi
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
