#!/usr/bin/env bash
# What reading data in another encoding costs: a 10,000-record batch of the invoice
# example from its GBK data (taken as it is) and from the same data in UTF-8 and GB18030
# (found or chosen, converted into the document code page record by record), as a dry run
# (where the conversion weighs most) and into a PDF. Target: detection and conversion
# under 10% of the batch. Processor time is compared, so a busy machine does not blur it.
#   bash bench/data_encoding.sh build/src/cli/pressel-cli [RECORDS]
set -euo pipefail
cli=$(realpath "$1")
records=${2:-10000}
root=$(cd "$(dirname "$0")/.." && pwd)
inv=$root/examples/invoice
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$inv/invoice.txt" "$tmp/gbk.txt" "$records" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
rests = [l.split(b'||', 1)[1] for l in lines]
n = int(sys.argv[3])
open(sys.argv[2], 'wb').write(b''.join(b'NO%09d||' % i + rests[i % len(rests)] + b'\r\n' for i in range(n)))
PY
iconv -f GBK -t UTF-8 "$tmp/gbk.txt" >"$tmp/utf8.txt"
iconv -f GBK -t GB18030 "$tmp/gbk.txt" >"$tmp/gb18030.txt"
python3 - "$cli" "$inv" "$tmp" "$records" <<'PY'
import resource, subprocess, sys, time
cli, inv, tmp, records = sys.argv[1:]
def cpu():
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    return ru.ru_utime + ru.ru_stime
def run(data, out, extra, repeat=3):
    best = None
    for _ in range(repeat):
        c0, t0 = cpu(), time.monotonic()
        subprocess.run([cli, 'batch', f'{inv}/invoice.kpt', data, '--template', f'{inv}/invoice.sft',
                        *out, '--log-dir', f'{tmp}/logs', *extra],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        c = cpu() - c0
        best = c if best is None else min(best, c)
    return best
for label, out, repeat in (('dry run', ['--dry-run'], 3), ('into a PDF', ['--pdf', f'{tmp}/out.pdf'], 1)):
    base = run(f'{tmp}/gbk.txt', out, [], repeat)
    for enc, extra in (('UTF-8', []), ('GB18030', ['--data-encoding', 'gb18030'])):
        t = run(f'{tmp}/{enc.lower().replace("-", "")}.txt', out, extra, repeat)
        print(f'{records} records, {label}: GBK {base:.2f} s CPU, {enc} {t:.2f} s CPU '
              f'({(t - base) / base * 100:+.1f}%)')
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
