#!/usr/bin/env bash
# Batch throughput: pressel-cli batch of the invoice example (three records a page, a
# Code 128 barcode per record) into one PDF, with 1,000 and 10,000 records; then 1,000
# records of the same invoice with a QR Code in place of each Code 128 barcode. Prints
# records per second and peak memory.
#   bash bench/batch_throughput.sh build/src/cli/pressel-cli
set -euo pipefail
cli=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The invoice with every barcode restyled as a QR Code (the text form names the style).
python3 - "$root/examples/invoice/invoice.kpt" "$tmp/invoice_qr.kpt" <<'PY'
import sys
form = open(sys.argv[1], 'rb').read()
assert form.count(b'Style = bsCode128B') == 3
open(sys.argv[2], 'wb').write(form.replace(b'Style = bsCode128B', b'Style = bsQRCode'))
PY
for run in "1000 invoice.kpt Code128" "10000 invoice.kpt Code128" "1000 invoice_qr.kpt QRCode"; do
    read -r n form label <<<"$run"
    [ "$form" = invoice.kpt ] && form="$root/examples/invoice/invoice.kpt" || form="$tmp/$form"
    python3 - "$root/examples/invoice/invoice.txt" "$tmp/data$n.txt" "$n" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
n = int(sys.argv[3])
out = [lines[i % len(lines)].replace(b'NO2026', b'NO%04d' % (i % 10000), 1) for i in range(n)]
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY
    python3 - "$cli" "$root" "$tmp" "$n" "$form" "$label" <<'PY'
import resource, subprocess, sys, time
cli, root, tmp, n, form, label = sys.argv[1:7]
n = int(n)
t0 = time.monotonic()
subprocess.run([cli, 'batch', form, f'{tmp}/data{n}.txt',
                '--template', f'{root}/examples/invoice/invoice.sft',
                '--pdf', f'{tmp}/out{n}{label}.pdf', '--log-dir', f'{tmp}/logs{n}{label}'],
               check=True, stderr=subprocess.DEVNULL)
dt = time.monotonic() - t0
rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f'{n} records ({label}): {dt:.2f} s, {n / dt:.0f} records/s, peak memory {rss:.1f} MB')
PY
done
