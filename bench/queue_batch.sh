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
cupsd_pid=
cleanup() {
    [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
srv=$tmp/srv
mkdir -p "$srv/etc" "$srv/state" "$srv/cache" "$srv/spool/tmp" "$srv/log" "$srv/bin/backend"
chmod 755 "$tmp" "$srv" "$srv/bin" "$srv/bin/backend"
for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] || ln -s "$d" "$srv/bin/"
done
cat >"$srv/bin/backend/presseldiscard" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct presseldiscard "Unknown" "Pressel discarding printer"'; exit 0; }
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >/dev/null
exit 0
EOF
chmod 700 "$srv/bin/backend/presseldiscard"
cat >"$srv/etc/cups-files.conf" <<EOF
ServerRoot $srv/etc
StateDir $srv/state
CacheDir $srv/cache
RequestRoot $srv/spool
TempDir $srv/spool/tmp
ServerBin $srv/bin
DataDir /usr/share/cups
AccessLog $srv/log/access_log
ErrorLog $srv/log/error_log
PageLog $srv/log/page_log
SystemGroup root
EOF
cat >"$srv/etc/cupsd.conf" <<EOF
Listen $srv/cups.sock
LogLevel warn
Browsing Off
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
export CUPS_SERVER=$srv/cups.sock
/usr/sbin/cupsd -f -c "$srv/etc/cupsd.conf" -s "$srv/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
lpstat -r >/dev/null 2>&1 || { echo "cupsd did not start" >&2; exit 1; }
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
