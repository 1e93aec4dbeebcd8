#!/bin/bash
# Checks which product folder includes which: a folder may include its own
# layer and the ones below, never one above; the folders without a window
# system include no Windows header. Prints each fault as
# "file:line: <folder> includes <what> (why)", each pair of folders that
# include each other, then the folder graph and "layers: ok" or
# "layers: N faults".
#   tools/check_layers.sh [ROOT]      ROOT: the tree to check (this one)
# Exit status: 0 when no fault, 1 when any, 2 on bad arguments.

# Lowest first. A folder may include those of its own level and below, but
# no two folders each other. res holds the resource ids, of the base level.
LAYERS='
folder      level  window system
engine      1      no
persist     2      no
base        3      yes
res         3      yes
view        4      yes
autoscroll  5      yes
shell       6      yes
'

set -uo pipefail
if [ $# -gt 1 ]; then
    echo "usage: $0 [ROOT]" >&2
    exit 2
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root" ] || { echo "check_layers: no such folder: $root" >&2; exit 2; }

LAYERS=$LAYERS python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
level, windowed, order = {}, {}, []
for row in os.environ["LAYERS"].strip().splitlines()[1:]:
    folder, lvl, win = row.split()
    level[folder], windowed[folder] = int(lvl), win == "yes"
    order.append(folder)

# Headers of the Windows SDK, besides every win*.h.
windows_headers = {"commctrl.h", "commdlg.h", "dbghelp.h", "dwmapi.h", "htmlhelp.h", "mmsystem.h",
                   "objbase.h", "ole2.h", "oleauto.h", "psapi.h", "richedit.h", "sdkddkver.h",
                   "shellapi.h", "shlobj.h", "shlwapi.h", "shobjidl.h", "tlhelp32.h", "unknwn.h",
                   "uxtheme.h", "versionhelpers.h", "wtypes.h"}
def is_windows_header(name):
    base = name.lower().replace("\\", "/").rsplit("/", 1)[-1]
    return base in windows_headers or re.match(r"win[a-z0-9_]*\.h$", base) is not None

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
faults = []
edges = {}

def folder_of(rel):
    return rel.split("/", 1)[0]

for folder in order:
    top = os.path.join(root, folder)
    for here, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(here, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                m = include.match(line)
                if not m:
                    continue
                where = "%s:%d: %s includes " % (rel, number, folder)
                kind, text = m.groups()
                if kind == "<":
                    if not windowed[folder] and is_windows_header(text):
                        faults.append(where + "<%s> (a Windows header in a layer without windows)" % text)
                    continue
                # As the compiler looks: beside the file first, then from the root.
                beside = os.path.normpath(os.path.join(here, text))
                if os.path.isfile(beside):
                    target = os.path.relpath(beside, root)
                elif os.path.isfile(os.path.join(root, text)):
                    target = os.path.normpath(text)
                else:
                    faults.append(where + '"%s" (no such file)' % text)
                    continue
                to = folder_of(target.replace(os.sep, "/"))
                if to not in level:
                    faults.append(where + "%s (not a product folder)" % target)
                    continue
                if to == folder:
                    continue
                edges[(folder, to)] = edges.get((folder, to), 0) + 1
                if level[to] > level[folder]:
                    faults.append(where + "%s (a higher layer)" % target)

for fault in faults:
    print(fault)
rank = {folder: i for i, folder in enumerate(order)}
for a, b in sorted(edges, key=lambda e: (rank[e[0]], rank[e[1]])):
    if rank[a] < rank[b] and (b, a) in edges:
        print("%s <-> %s: the folders include each other" % (a, b))
        faults.append(None)
print("folder graph:")
for a, b in sorted(edges, key=lambda e: (rank[e[0]], rank[e[1]])):
    n = edges[(a, b)]
    print("%s -> %s: %d include%s" % (a, b, n, "" if n == 1 else "s"))
if faults:
    print("layers: %d fault%s" % (len(faults), "" if len(faults) == 1 else "s"))
    sys.exit(1)
print("layers: ok")
PY
