#!/usr/bin/env bash
# The list printer: a 10,000-row tab-separated list printed into a PDF (time and peak
# memory). Target: under 2 s and under 100 MB.
#   bash bench/list_print.sh build/src/cli/pressel-cli [ROWS]
set -euo pipefail
cli=$(realpath "$1")
rows=${2:-10000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp/list.txt" "$rows" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    f.write('编号\t名称\t规格\t数量\t单价\t金额\n')
    for i in range(int(sys.argv[2])):
        f.write(f'R{i:05d}\t物品{i}\t型号-{i % 97}\t{i % 50}\t{i % 13}.50\t{(i % 50) * (i % 13)}.00\n')
PY
python3 - "$cli" "$tmp" "$rows" <<'PY'
import resource, subprocess, sys, time
cli, tmp, rows = sys.argv[1:]
for label, extra in (('list', []), ('list with grid lines', ['--grid'])):
    t0 = time.monotonic()
    subprocess.run([cli, 'list', f'{tmp}/list.txt', '--pdf', f'{tmp}/list.pdf', *extra],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dt = time.monotonic() - t0
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f'{label} of {rows} rows into a PDF: {dt:.2f} s wall, peak memory {ru.ru_maxrss / 1024:.1f} MB')
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
