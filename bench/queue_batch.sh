#!/usr/bin/env bash
# Batch to a print queue: pressel-cli batch --printer of the invoice example (three records
# a job) on a private CUPS scheduler whose printer discards what it gets. Prints jobs per
# second (until pressel-cli returns) and pressel-cli's CPU time per job, each CLI twice: its
# jobs written by the job writer (recorded jobs, fonts and texts prepared once a run) and by
# Qt's PDF writer (PRESSEL_PDF_JOBS=qt, a document with its fonts built anew per job), and
# the share of the second's CPU the first takes (the target: at most 50%). Needs root.
#   bash bench/queue_batch.sh [RECORDS] CLI [CLI...]     (several CLIs: compared in turn)
# Measured (300 records, 100 jobs, 2 shared cores): Qt's writer 9.6-10.7 ms per job,
# 14-25 jobs/s; the job writer 2.3-2.4 ms per job, 65-72 jobs/s (22-24% of the CPU).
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
  for writer in jobs qt; do
    PRESSEL_PDF_JOBS=$writer python3 - "$(realpath "$cli")" "$root" "$tmp" "$records" "$writer" <<'PY'
import os, resource, subprocess, sys, time
cli, root, tmp, n, writer = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
jobs = (n + 2) // 3
before = resource.getrusage(resource.RUSAGE_CHILDREN)
t0 = time.monotonic()
subprocess.run([cli, 'batch', f'{root}/examples/invoice/invoice.kpt', f'{tmp}/data.txt',
                '--template', f'{root}/examples/invoice/invoice.sft', '--printer',
                'PresselDiscard', '--log-dir', f'{tmp}/logs'], check=True, stderr=subprocess.DEVNULL)
dt = time.monotonic() - t0
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
per_job = cpu / jobs * 1000
name = 'job writer' if writer == 'jobs' else "Qt's writer"
print(f'{cli} ({name}): {jobs} jobs in {dt:.2f} s, {jobs / dt:.1f} jobs/s, '
      f'CPU {per_job:.1f} ms per job')
mark = f'{tmp}/cpu-per-job'
if writer == 'jobs':
    open(mark, 'w').write(str(per_job))
elif os.path.exists(mark):
    print(f'  the job writer takes {float(open(mark).read()) / per_job * 100:.0f}% of the CPU '
          f"per job of Qt's writer (target: at most 50%)")
PY
    # The next run starts on an empty queue.
    while [ -n "$(lpstat -o PresselDiscard 2>/dev/null)" ]; do sleep 0.2; done
  done
done
