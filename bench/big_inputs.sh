#!/usr/bin/env bash
# Big inputs: split of a 1 GB data file and a batch that stops after 100 records of it
# (time and peak memory), a batch that starts 6,000,000 records in, a record of 50 MB, and
# fill of a form with 100,000 fields. Targets: split under 100 MB peak, the 100-record batch
# under 0.5 s, the far start under 100 MB peak (skipping streams), the 50 MB record refused
# (over 1 MB) within 5 s and 300 MB, the fill under 2 s. Needs ~1.3 GB of disk in $TMPDIR
# (or /tmp).
#   bash bench/big_inputs.sh build/src/cli/pressel-cli [SIZE_MB]
set -euo pipefail
cli=$(realpath "$1")
size_mb=${2:-1024}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
inv=$root/examples/invoice

# The invoice records, numbered, repeated to SIZE_MB megabytes.
python3 - "$inv/invoice.txt" "$tmp/big.txt" "$size_mb" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
rests = [l.split(b'||', 1)[1] for l in lines]
target = int(sys.argv[3]) << 20
with open(sys.argv[2], 'wb') as f:
    i = written = 0
    while written < target:
        block = b''.join(b'NO%09d||' % (i + k) + rests[(i + k) % len(rests)] + b'\r\n' for k in range(10000))
        f.write(block)
        written += len(block)
        i += 10000
PY
# A form of 100,000 fields on one page, and its field data.
python3 - "$root/examples/showcase/showcase.kpt" "$tmp/fields.kpt" "$tmp/fields.kpd" <<'PY'
import sys
src = open(sys.argv[1], 'rb').read()
page = src.index(b'  object TKPPage')
first_child = src.index(b'    object', page)
n = 100000
with open(sys.argv[2], 'wb') as f:
    f.write(src[:first_child])
    f.write(b''.join(b"    object TKPField\r\n      FieldName = 'f%d'\r\n      TabOrder = %d\r\n"
                     b"      Left = %d\r\n      Top = %d\r\n    end\r\n" % (k, k, 10 + k % 500, 10 + k // 500)
                     for k in range(n)))
    f.write(b'  end\r\nend\r\n')
open(sys.argv[3], 'wb').write(b''.join(b"f%d='v%d'\r\n" % (k, k) for k in range(n)))
PY

run() { # label, command...
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
label, cmd = sys.argv[1], sys.argv[2:]
t0 = time.monotonic()
subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
dt = time.monotonic() - t0
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f'{label}: {dt:.2f} s wall, {ru.ru_utime + ru.ru_stime:.2f} s CPU, peak memory {ru.ru_maxrss / 1024:.1f} MB')
PY
}
echo "data file: $(du -m "$tmp/big.txt" | cut -f1) MB; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
run "split of the data file" "$cli" split "$tmp/big.txt" --template "$inv/invoice.sft"
run "batch --stop 100 into a PDF" "$cli" batch "$inv/invoice.kpt" "$tmp/big.txt" --template "$inv/invoice.sft" --pdf "$tmp/out.pdf" --log-dir "$tmp/logs" --stop 100
run "batch --stop 100, dry run" "$cli" batch "$inv/invoice.kpt" "$tmp/big.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/logs" --stop 100
run "fill of 100,000 fields" "$cli" fill "$tmp/fields.kpt" "$tmp/fields.kpd" "$tmp/filled.kpt"
run "convert of 100,000 fields to field data" "$cli" convert "$tmp/fields.kpt" "$tmp/fields-out.kpd"
far=$(( $(wc -l <"$tmp/big.txt") * 3 / 4 ))
run "batch --start $far, 10 records, dry run" "$cli" batch "$inv/invoice.kpt" "$tmp/big.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/logs" --start "$far" --stop "$((far + 10))"
python3 - "$inv/invoice.txt" "$tmp/huge.txt" <<'PY'
import sys
first = open(sys.argv[1], 'rb').read().split(b'\r\n')[0]
open(sys.argv[2], 'wb').write(first + b'\r\n' + first + b'X' * (50 << 20) + b'\r\n' + first + b'\r\n')
PY
run "batch over a 50 MB record (refused), dry run" bash -c "'$cli' batch '$inv/invoice.kpt' '$tmp/huge.txt' --template '$inv/invoice.sft' --dry-run --log-dir '$tmp/logs'; test \$? -eq 3"
