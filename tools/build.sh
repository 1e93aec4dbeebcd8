#!/bin/bash
# Configures and builds one of the project's build trees:
#   tools/build.sh native|windows|fuzz|bench
# Trees live in build/<name>; a second run only rebuilds what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: tools/build.sh native|windows|fuzz|bench}

case "$kind" in
native)
    args=(-DZORVA_SANITIZE=ON -DZORVA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
windows)
    args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
fuzz)
    export CC=clang CXX=clang++
    args=(-DZORVA_FUZZ=ON -DZORVA_SANITIZE=ON -DZORVA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
bench)
    args=(-DZORVA_TESTS=OFF -DZORVA_BENCH=ON -DCMAKE_BUILD_TYPE=Release) ;;
*)
    echo "tools/build.sh: unknown build '$kind'" >&2
    exit 2 ;;
esac

dir="$root/build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
