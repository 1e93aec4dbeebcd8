#!/bin/bash
# Runs a libFuzzer target for a number of seconds:
#   tools/fuzz.sh engine [SECONDS] [extra libFuzzer options]
# The working corpus grows in build/fuzz/corpus-<target>; inputs that
# crashed are written to build/fuzz/crashes and belong in tests/fuzz/corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: tools/fuzz.sh engine [SECONDS]}
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))

exe="$root/build/fuzz/tests/fuzz/zorva_${target}_fuzz"
[ -x "$exe" ] || "$root/tools/build.sh" fuzz
corpus="$root/build/fuzz/corpus-$target"
crashes="$root/build/fuzz/crashes/"
mkdir -p "$corpus" "$crashes"
log="$root/build/fuzz/$target.log"
set +e
# With -jobs libFuzzer writes one log per job into the current folder.
cd "$root/build/fuzz"
"$exe" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$crashes" "$@" "$corpus" "$root/tests/fuzz/corpus" >"$log" 2>&1
status=$?
set -e
# The whole log on failure; the opening and closing figures otherwise.
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
else
    grep -E '^(#[0-9]+.*(DONE|INITED)|stat::|Done)' "$log" || true
fi
exit "$status"
