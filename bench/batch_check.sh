#!/usr/bin/env bash
# The check run against the printing run: pressel-cli batch --check of 100,000 invoice
# records (three a page, a Code 128 barcode each) and the same batch into one PDF. The
# check must take under a fifth of the time of the PDF run; prints both times and the ratio
# and fails when the check is not that fast.
#   bash bench/batch_check.sh build/src/cli/pressel-cli [RECORDS]
set -euo pipefail
cli=$(realpath "$1")
n=${2:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$root/examples/invoice/invoice.txt" "$tmp/data.txt" "$n" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
n = int(sys.argv[3])
out = [lines[i % len(lines)].replace(b'NO2026', b'NO%06d' % i, 1) for i in range(n)]
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY
python3 - "$cli" "$root" "$tmp" "$n" <<'PY'
import subprocess, sys, time
cli, root, tmp, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
form = f'{root}/examples/invoice/invoice.kpt'
sft = f'{root}/examples/invoice/invoice.sft'
def timed(args, ok):
    t0 = time.monotonic()
    r = subprocess.run([cli, 'batch', form, f'{tmp}/data.txt', '--template', sft] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode not in ok:
        sys.exit(f'pressel-cli batch {" ".join(args)} failed with exit status {r.returncode}')
    return time.monotonic() - t0
check = timed(['--check'], (0, 3))
pdf = timed(['--pdf', f'{tmp}/out.pdf', '--log-dir', f'{tmp}/logs'], (0,))
ratio = check / pdf
print(f'{n} records: check {check:.2f} s ({n / check:.0f} records/s), '
      f'PDF {pdf:.2f} s ({n / pdf:.0f} records/s), check / PDF = {ratio:.3f} (target < 0.2)')
sys.exit(0 if ratio < 0.2 else 1)
PY
