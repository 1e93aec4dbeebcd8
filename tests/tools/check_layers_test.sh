#!/bin/bash
# Runs tools/check_layers.sh on small trees made here and compares its whole
# output and exit status with what each tree must give.
#   tests/tools/check_layers_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# tree NAME FILE:LINE...: a fresh tree; each file gets the lines given for
# it, separated by "|".
tree() {
    local dir=$work/$1 entry file
    shift
    rm -rf "$dir"
    for entry in "$@"; do
        file=$dir/${entry%%:*}
        mkdir -p "$(dirname "$file")"
        tr '|' '\n' <<<"${entry#*:}" >"$file"
    done
}

# expect NAME STATUS: the check of tree NAME exits STATUS and prints stdin.
expect() {
    local want got status
    want=$(cat)
    got=$("$root/tools/check_layers.sh" "$work/$1")
    status=$?
    if [ "$status" = "$2" ] && [ "$got" = "$want" ]; then
        passed=$((passed + 1))
        echo "ok $1"
    else
        failed=$((failed + 1))
        echo "FAIL $1: exit $status (want $2); the output differs:"
        diff <(echo "$want") <(echo "$got")
    fi
}

# Every folder includes only its own layer and those below; "v.h" and
# "../res/resource.h" resolve beside the file, the rest from the root;
# base and res are one level.
tree clean \
    'engine/a.h:#include <cstdint>|#include "engine/b.h"' 'engine/b.h:' \
    'persist/p.cpp:#include "engine/a.h"|#include "p.h"' 'persist/p.h:' \
    'base/b.h:#include <windows.h>|#include "res/resource.h"' 'res/resource.h:' \
    'view/v.cpp:#include "v.h"|#include "base/b.h"|#include "../res/resource.h"|#include <commctrl.h>' \
    'view/v.h:#include "engine/a.h"' \
    'autoscroll/s.h:  #  include "view/v.h"' 'autoscroll/s.inc:#include "res/resource.h"' \
    'shell/m.cpp:#include "autoscroll/s.h"|#include "persist/p.h"|#include "view/v.h"' \
    'shell/notes.txt:#include "nothing/here.h"' 'tests/t.cpp:#include "shell/m.cpp"'
expect clean 0 <<'OUT'
folder graph:
persist -> engine: 1 include
base -> res: 1 include
view -> engine: 1 include
view -> base: 1 include
view -> res: 1 include
autoscroll -> res: 1 include
autoscroll -> view: 1 include
shell -> persist: 1 include
shell -> view: 1 include
shell -> autoscroll: 1 include
layers: ok
OUT

# Upward, engine toward persist, Windows headers below the window side, two
# pairs of folders that include each other (base and res too, though of one
# level), a file that is nowhere, one outside the product folders.
tree faults \
    'engine/e.cpp:#include "persist/p.h"|#include <Windows.h>|#include <vector>' \
    'persist/p.h:#include <winuser.h>|#include "engine/e.h"|#include "view/v.h"' 'engine/e.h:' \
    'view/v.h:#include "shell/m.h"|#include "gone.h"|#include "tests/t.h"' \
    'shell/m.h:#include "view/v.h"|#include "v.h"' 'tests/t.h:' \
    'base/b.h:#include "res/resource.h"' 'res/resource.h:#include "base/b.h"'
expect faults 1 <<'OUT'
engine/e.cpp:1: engine includes persist/p.h (a higher layer)
engine/e.cpp:2: engine includes <Windows.h> (a Windows header in a layer without windows)
persist/p.h:1: persist includes <winuser.h> (a Windows header in a layer without windows)
persist/p.h:3: persist includes view/v.h (a higher layer)
view/v.h:1: view includes shell/m.h (a higher layer)
view/v.h:2: view includes "gone.h" (no such file)
view/v.h:3: view includes tests/t.h (not a product folder)
shell/m.h:2: shell includes "v.h" (no such file)
engine <-> persist: the folders include each other
base <-> res: the folders include each other
view <-> shell: the folders include each other
folder graph:
engine -> persist: 1 include
persist -> engine: 1 include
persist -> view: 1 include
base -> res: 1 include
res -> base: 1 include
view -> shell: 1 include
shell -> view: 1 include
layers: 11 faults
OUT

# A bad argument.
if "$root/tools/check_layers.sh" "$work/none" 2>/dev/null; [ $? -eq 2 ]; then
    passed=$((passed + 1)); echo "ok missing tree"
else
    failed=$((failed + 1)); echo "FAIL missing tree: not exit 2"
fi

echo "check_layers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
