#!/bin/bash
# Runs a libFuzzer target for a number of seconds:
#   tools/fuzz.sh engine|settings|zip [SECONDS] [extra libFuzzer options]
# It starts from the kept inputs in tests/fuzz/corpus/<target>; the working
# corpus grows in build/fuzz/corpus-<target>. Inputs that crashed are
# written to build/fuzz/crashes and belong in tests/fuzz/corpus/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: tools/fuzz.sh engine|settings|zip [SECONDS] [libFuzzer options]}
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))

kept="$root/tests/fuzz/corpus/$target"
if [ ! -d "$kept" ]; then
    echo "tools/fuzz.sh: no target '$target' (no $kept)" >&2
    exit 2
fi
exe="$root/build/fuzz/tests/fuzz/zorva_${target}_fuzz"
[ -x "$exe" ] || "$root/tools/build.sh" fuzz
corpus="$root/build/fuzz/corpus-$target"
crashes="$root/build/fuzz/crashes/$target-"
mkdir -p "$corpus" "$root/build/fuzz/crashes"
log="$root/build/fuzz/$target.log"
# With -jobs libFuzzer writes one log per job (fuzz-N.log) into the current
# folder, and gathers them into the main log: a folder per target, so two
# targets can run side by side.
jobs="$root/build/fuzz/jobs-$target"
rm -rf "$jobs"
mkdir -p "$jobs"
set +e
cd "$jobs"
"$exe" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$crashes" "$@" "$corpus" "$kept" >"$log" 2>&1
status=$?
set -e
# The whole log on failure; the opening and closing figures otherwise.
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
else
    grep -E '^(#[0-9]+.*(DONE|INITED)|stat::|Done)' "$log" || true
fi
exit "$status"
