#!/usr/bin/env python3
"""Which folder of src/gui includes which, from the #include lines of its sources.

Usage: scripts/gui-includes.py [ROOT]          print the table and the two-way pairs
       scripts/gui-includes.py --check [ROOT]  also fail (exit 1) when two folders
                                               include each other
"(top)" stands for the files directly in src/gui. Includes that resolve outside src/gui
(core, qt, Qt) are left out.
"""
import collections
import os
import re
import sys

args = [a for a in sys.argv[1:] if a != "--check"]
check = "--check" in sys.argv[1:]
root = os.path.join(args[0] if args else os.path.join(os.path.dirname(__file__), ".."), "src", "gui")
include = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def folder(path):
    rel = os.path.relpath(path, root)
    return rel.split(os.sep)[0] if os.sep in rel else "(top)"


arrows = collections.defaultdict(set)
for here, _, files in os.walk(root):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        source = os.path.join(here, name)
        with open(source, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = include.match(line)
                if not m:
                    continue
                for base in (here, root):
                    target = os.path.normpath(os.path.join(base, m.group(1)))
                    if os.path.exists(target):
                        if folder(target) != folder(source):
                            arrows[folder(source)].add(folder(target))
                        break

print("| folder | includes |\n|---|---|")
for f in sorted(arrows):
    print(f"| {f} | {', '.join(sorted(arrows[f]))} |")
pairs = sorted({tuple(sorted((a, b))) for a in arrows for b in arrows[a] if a in arrows.get(b, ())})
print(f"\ntwo-way pairs: {len(pairs)}")
for a, b in pairs:
    print(f"  {a} <-> {b}")
sys.exit(1 if check and pairs else 0)
