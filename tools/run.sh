#!/bin/bash
# Builds Zorvaline.exe and starts it under Wine. With a display the reader
# runs there until it is closed; without one it runs on a virtual display
# and a screenshot of its window is written (path printed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install-deps.sh
tools/build.sh windows
exec tools/start-reader.sh "$root/build/windows/shell/Zorvaline.exe" "$@"
