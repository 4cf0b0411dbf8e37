#!/usr/bin/env bash
# Batch to a print queue: pressel-cli batch --printer of the invoice example (three records
# a job) on a private CUPS scheduler whose printer discards what it gets. Prints jobs per
# second (until pressel-cli returns) and pressel-cli's CPU time per job. Needs root.
#   bash bench/queue_batch.sh [RECORDS] CLI [CLI...]     (several CLIs: compared in turn)
set -euo pipefail
records=300
if [[ ${1:-} =~ ^[0-9]+$ ]]; then records=$1; shift; fi
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
. "$root/tests/support/private_cupsd.sh"
cleanup() {
    cupsd_stop
    rm -rf "$tmp"
}
trap cleanup EXIT
why=$(cupsd_missing)
[ -z "$why" ] || { echo "$why" >&2; exit 1; }
cupsd_prepare "$tmp"
cupsd_backend presseldiscard <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct presseldiscard "Unknown" "Pressel discarding printer"'; exit 0; }
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >/dev/null
exit 0
EOF
cupsd_start || { echo "$cupsd_why" >&2; exit 1; }
lpadmin -p PresselDiscard -E -v presseldiscard:/ || { echo "lpadmin failed" >&2; exit 1; }
python3 - "$root/examples/invoice/invoice.txt" "$tmp/data.txt" "$records" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
n = int(sys.argv[3])
out = [lines[i % len(lines)].replace(b'NO2026', b'NO%04d' % (i % 10000), 1) for i in range(n)]
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY
for cli in "$@"; do
    python3 - "$(realpath "$cli")" "$root" "$tmp" "$records" <<'PY'
import resource, subprocess, sys, time
cli, root, tmp, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
jobs = (n + 2) // 3
before = resource.getrusage(resource.RUSAGE_CHILDREN)
t0 = time.monotonic()
subprocess.run([cli, 'batch', f'{root}/examples/invoice/invoice.kpt', f'{tmp}/data.txt',
                '--template', f'{root}/examples/invoice/invoice.sft', '--printer',
                'PresselDiscard', '--log-dir', f'{tmp}/logs'], check=True, stderr=subprocess.DEVNULL)
dt = time.monotonic() - t0
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
print(f'{cli}: {jobs} jobs in {dt:.2f} s, {jobs / dt:.1f} jobs/s, '
      f'CPU {cpu / jobs * 1000:.1f} ms per job')
PY
    # The next run starts on an empty queue.
    while [ -n "$(lpstat -o PresselDiscard 2>/dev/null)" ]; do sleep 0.2; done
done
