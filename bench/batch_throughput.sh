#!/usr/bin/env bash
# Batch throughput: pressel-cli batch of the invoice example (three records a page, a
# Code 128 barcode per record) into one PDF. For every size (1,000 and 10,000 records; set
# BATCH_SIZES="1000 100000" for the long run) it prints records per second, CPU time and
# peak memory; for the 1,000-record job also:
#   - write() calls into the PDF per 64 kB of it (target: at most 1), by strace;
#   - the job's floor and its CPU time over the floor (target: at most 2): the floor is a
#     one-record run (process start, fonts, the PDF's finish), deflating the PDF's streams
#     once at the writer's level and writing its bytes in one call;
#   - the same job with a QR Code per record over the plain one, CPU time (target: 1.25).
# CPU times are medians of five runs; the runs compared in a ratio take turns, so that a
# machine slowing down or speeding up during the bench moves both sides alike. The plain job
# is also timed through Qt's own PDF writer (PRESSEL_PDF_JOBS=qt) for comparison.
#   bash bench/batch_throughput.sh build/src/cli/pressel-cli
set -euo pipefail
cli=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
form="$root/examples/invoice/invoice.kpt"
python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d.replace(b'Style = bsCode128B', b'Style = bsQRCode'))" "$form" "$tmp/qr.kpt"
sizes=${BATCH_SIZES:-1000 10000}
for n in 1 1000 $sizes; do
    [ -f "$tmp/data$n.txt" ] && continue
    python3 - "$root/examples/invoice/invoice.txt" "$tmp/data$n.txt" "$n" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
n = int(sys.argv[3])
out = [lines[i % len(lines)].replace(b'NO2026', b'NO%04d' % (i % 10000), 1) for i in range(n)]
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY
done
python3 - "$cli" "$root" "$tmp" "$form" "$sizes" <<'PY'
import os, re, resource, shutil, statistics, subprocess, sys, time, zlib
cli, root, tmp, form, sizes = sys.argv[1:6]
sizes = [int(s) for s in sizes.split()]
template = f'{root}/examples/invoice/invoice.sft'

def run(n, form=form, tag='out', prefix=(), env=None):
    out = f'{tmp}/{tag}{n}'
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    subprocess.run([*prefix, cli, 'batch', form, f'{tmp}/data{n}.txt', '--template', template,
                    '--pdf', f'{out}/out.pdf', '--log-dir', f'{out}/logs'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=None if env is None else {**os.environ, **env})
    wall = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall, after.ru_maxrss / 1024, f'{out}/out.pdf'

# The timed runs, taking turns: name -> (records, options).
turns = {'job': (1000, {}), 'start': (1, {}), 'qr': (1000, {'form': f'{tmp}/qr.kpt', 'tag': 'qr'}),
         'qt': (1000, {'tag': 'qt', 'env': {'PRESSEL_PDF_JOBS': 'qt'}})}
samples = {name: [] for name in turns}
def timed_turns():
    for _ in range(5):
        for name, (n, kw) in turns.items():
            samples[name].append(run(n, **kw)[0])
    return {name: statistics.median(times) for name, times in samples.items()}

for n in sizes:
    cpu, wall, _, pdf = run(n)
    # ru_maxrss of the children is the largest of them so far: measure each size in a child.
    rss = subprocess.run([sys.executable, '-c', '''
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024)''', cli, 'batch', form,
        f'{tmp}/data{n}.txt', '--template', template, '--pdf', f'{tmp}/rss.pdf', '--log-dir',
        f'{tmp}/rsslogs'], check=True, capture_output=True, text=True).stdout.strip()
    print(f'{n} records: {wall:.2f} s, {n / wall:.0f} records/s, CPU {cpu:.2f} s, '
          f'peak memory {float(rss):.1f} MB, PDF {os.path.getsize(pdf) / 1e6:.2f} MB')

# write() calls into the PDF of the 1,000-record job.
if shutil.which('strace'):
    trace = f'{tmp}/trace.txt'
    cpu, wall, _, pdf = run(1000, tag='strace', prefix=('strace', '-f', '-y', '-e', 'trace=write', '-o', trace))
    folder = os.path.dirname(pdf)
    calls = sum(1 for line in open(trace, errors='replace')
                if re.search(r'write\(\d+<' + re.escape(folder) + r'/[^/>]*>', line))
    size = os.path.getsize(pdf)
    print(f'write() calls into the PDF: {calls} for {size} bytes, at most '
          f'{-(-size // 65536)} with one per 64 kB (target)')
else:
    print('write() calls into the PDF: strace is not installed')

# The floor of the 1,000-record job and the job over it.
medians = timed_turns()
job, start, qr, qt = medians['job'], medians['start'], medians['qr'], medians['qt']
data = open(f'{tmp}/out1000/out.pdf', 'rb').read()
streams = []
for m in re.finditer(rb'/FlateDecode.*?>>\s*stream\r?\n', data, re.S):
    end = data.find(b'endstream', m.end())
    try:
        streams.append(zlib.decompressobj().decompress(data[m.end():end]))
    except zlib.error:
        pass
t0 = time.process_time()
for s in streams:
    zlib.compress(s, 6)
deflate = time.process_time() - t0
t0 = time.perf_counter()
with open(f'{tmp}/copy.pdf', 'wb') as f:
    f.write(data)
write = time.perf_counter() - t0
floor = start + deflate + write
print(f'floor of the 1,000-record job: {floor:.3f} s (start and finish {start:.3f} s, '
      f'deflate {deflate:.3f} s, write {write * 1000:.1f} ms); job CPU {job:.3f} s, '
      f'{job / floor:.2f}x its floor (target at most 2)')

print(f'QR Code job: CPU {qr:.3f} s, {qr / job:.2f}x the plain job (target at most 1.25)')
print(f'the plain job through Qt\'s PDF writer: CPU {qt:.3f} s, {qt / floor:.2f}x the floor')
PY
