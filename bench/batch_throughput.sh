#!/usr/bin/env bash
# Batch throughput: pressel-cli batch of the invoice example (three records a page, a
# Code 128 barcode per record) into one PDF, with 1,000 and 10,000 records. Prints
# records per second and peak memory. With "qr" every record's barcode is a QR Code.
#   bash bench/batch_throughput.sh build/src/cli/pressel-cli [qr]
set -euo pipefail
cli=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
form="$root/examples/invoice/invoice.kpt"
if [ "${2:-}" = qr ]; then
    python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d.replace(b'Style = bsCode128B', b'Style = bsQRCode'))" "$form" "$tmp/qr.kpt"
    form="$tmp/qr.kpt"
fi
for n in 1000 10000; do
    python3 - "$root/examples/invoice/invoice.txt" "$tmp/data$n.txt" "$n" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
n = int(sys.argv[3])
out = [lines[i % len(lines)].replace(b'NO2026', b'NO%04d' % (i % 10000), 1) for i in range(n)]
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY
    python3 - "$cli" "$root" "$tmp" "$n" "$form" <<'PY'
import resource, subprocess, sys, time
cli, root, tmp, n, form = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
t0 = time.monotonic()
subprocess.run([cli, 'batch', form, f'{tmp}/data{n}.txt',
                '--template', f'{root}/examples/invoice/invoice.sft', '--pdf', f'{tmp}/out{n}.pdf',
                '--log-dir', f'{tmp}/logs{n}'], check=True, stderr=subprocess.DEVNULL)
dt = time.monotonic() - t0
rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f'{n} records: {dt:.2f} s, {n / dt:.0f} records/s, peak memory {rss:.1f} MB')
PY
done
