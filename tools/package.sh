#!/bin/bash
# Builds the release a Windows user takes: build/Zorvaline-<version>-win32.zip
# with Zorvaline.exe, Zorvaline.chm and readme.txt (Russian, Windows-1251,
# CR LF, for Notepad). The version is CMake's project(VERSION).
#   tools/package.sh           prints the zip's path on its last line
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/build.sh windows >/dev/null
bin=build/windows/shell
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] || { echo "package: no project version in build/windows/CMakeCache.txt" >&2; exit 1; }
for f in Zorvaline.exe Zorvaline.chm; do
    [ -s "$bin/$f" ] || { echo "package: $bin/$f was not built" >&2; exit 1; }
done

stage=build/package
rm -rf "$stage"
mkdir -p "$stage"
cp "$bin/Zorvaline.exe" "$bin/Zorvaline.chm" "$stage/"
sed "s/@VERSION@/$version/" res/readme.txt | iconv -f UTF-8 -t CP1251 | sed 's/$/\r/' >"$stage/readme.txt"

zip=build/Zorvaline-$version-win32.zip
rm -f "$zip"
if command -v zip >/dev/null; then
    (cd "$stage" && zip -q -X "$root/$zip" Zorvaline.exe Zorvaline.chm readme.txt)
else
    python3 - "$zip" "$stage" <<'PY'
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("Zorvaline.exe", "Zorvaline.chm", "readme.txt"):
        z.write(os.path.join(sys.argv[2], name), name)
PY
fi
echo "$zip"
