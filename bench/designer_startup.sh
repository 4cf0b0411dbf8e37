#!/usr/bin/env bash
# Designer start-up and page tab switching with a form of two pages of 1,000 objects each
# (texts, fields, lines and frames): from `pressel FORM` to the first painted page, and
# from a tab click to the painted page, measured by the program's own timer
# (PRESSEL_TIMING) on Xvfb. Prints the median and worst of several runs.
#   bash bench/designer_startup.sh build/src/app/pressel build/src/cli/pressel-cli
set -euo pipefail
pressel=$(realpath "$1")
cli=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export PRESSEL_HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config
export XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$XDG_RUNTIME_DIR" "$PRESSEL_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'register=N\r\n' > "$PRESSEL_HOME/designer.dat"
"$cli" new "$tmp/base.kpt"
python3 - "$tmp/base.kpt" "$tmp/big.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read().decode('ascii')
head = t[: t.index('  object TKPPage')]
def obj(cls, props):
    return ['    object ' + cls] + ['      ' + p for p in props] + ['    end']
pages = []
for pg in range(2):
    lines = ['  object TKPPage', f"    PageName = 'Page {pg + 1}'"]
    for i in range(1000):
        x, y = 10 + (i % 10) * 78, 10 + (i // 10) * 10
        k = i % 10
        if k < 6:
            lines += obj('TKPText', [f"Text = 'Item {i} text'", f'Left = {x}', f'Top = {y}',
                                     "FontName = 'Arial'", 'FontHeight = -9'])
        elif k < 8:
            lines += obj('TKPField', [f"FieldName = 'F{pg}_{i}'", f"Data = '{i}'",
                                      f'Left = {x}', f'Top = {y}', 'Width = 70', 'Height = 9'])
        elif k == 8:
            lines += obj('TKPLine', [f'X1 = {x}', f'Y1 = {y}', f'X2 = {x + 70}', f'Y2 = {y}'])
        else:
            lines += obj('TKPFrame', [f'Left = {x}', f'Top = {y}', 'Width = 70', 'Height = 9'])
    lines.append('  end')
    pages.append('\r\n'.join(lines) + '\r\n')
open(sys.argv[2], 'wb').write((head + ''.join(pages) + 'end\r\n').encode('ascii'))
PY
"$cli" convert "$tmp/big.kpt" "$tmp/big.kpb"
objects=$("$cli" info "$tmp/big.kpb" | grep -c 'TKPText\|TKPField\|TKPLine\|TKPFrame')
echo "form: $objects objects on 2 pages"
for run in 1 2 3 4 5 6; do
    PRESSEL_TIMING=exit xvfb-run -a -s "-screen 0 1280x1024x24" "$pressel" "$tmp/big.kpb" \
        2>>"$tmp/times.txt" >/dev/null
done
python3 - "$tmp/times.txt" <<'PY'
import re, statistics, sys
text = open(sys.argv[1]).read()
first = [float(m) for m in re.findall(r'first paint after ([\d.]+) ms', text)]
cpu = [float(m) for m in re.findall(r'first paint after [\d.]+ ms \(([\d.]+) ms of processor', text)]
tabs = [float(m) for m in re.findall(r'page tab shown after ([\d.]+) ms', text)]
tabcpu = [float(m) for m in re.findall(r'page tab shown after [\d.]+ ms \(([\d.]+) ms of processor', text)]
# The first run warms the file cache and the font cache: it is reported apart.
print(f'start to first paint: cold {first[0]:.0f} ms; warm median {statistics.median(first[1:]):.0f} ms, worst {max(first[1:]):.0f} ms ({len(first) - 1} runs)')
print(f'processor time to first paint: median {statistics.median(cpu):.0f} ms (the machine\'s load, which stretches the wall time, was {open("/proc/loadavg").read().split()[0]})')
print(f'page tab switch to painted page: median {statistics.median(tabs):.1f} ms, worst {max(tabs):.1f} ms ({len(tabs)} switches); processor time median {statistics.median(tabcpu):.1f} ms, worst {max(tabcpu):.1f} ms')
PY
