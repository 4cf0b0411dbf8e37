#!/usr/bin/env bash
# Batch runs killed at random moments: the logs never name a record twice and name every
# record up to the last one reached, each with its bytes unchanged; a run into a PDF logs
# exactly the records that the PDF holds, whether it is killed (SIGKILL: neither) or
# stopped (SIGTERM: the pages made so far).
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0 fails=0
check() {
    local what=$1; shift
    if "$@"; then pass=$((pass + 1)); echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; fi
}
inv=$root/examples/invoice

# The example records repeated with unique numbers, and one broken record in every 25.
python3 - "$inv/invoice.txt" "$tmp/data.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
out = []
for i in range(3000):
    rest = lines[i % len(lines)].split(b'||', 1)[1]
    out.append(b'NO%06d||' % i + (b'broken' if i % 25 == 7 else rest))
open(sys.argv[2], 'wb').write(b'\r\n'.join(out) + b'\r\n')
PY

logs_prefix() { # log dir [data file]
    python3 - "${2:-$tmp/data.txt}" "$1" <<'PY'
import glob, sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
index = {l: i for i, l in enumerate(lines)}
got = []
# The two logs; the reasons file beside the failure log names no records.
for f in glob.glob(sys.argv[2] + '/*_成功.txt') + glob.glob(sys.argv[2] + '/*_失败.txt'):
    data = open(f, 'rb').read()
    assert data == b'' or data.endswith(b'\r\n'), ('torn log', f)
    got += data.split(b'\r\n')[:-1]
assert all(l in index for l in got), 'a logged record is not a record of the data'
seen = sorted(index[l] for l in got)
assert len(seen) == len(set(seen)), ('a record logged twice', [l[:12] for l in got if got.count(l) > 1][:4], glob.glob(sys.argv[2] + '/*.txt'))
assert seen == list(range(len(seen))), 'a record before the last one reached is missing'
print(len(seen))
PY
}

run_kills() { # mode args..., iterations in $n
    local bad=0 counts=""
    for i in $(seq 1 "$n"); do
        local dir=$tmp/logs$RANDOM$i
        "$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" "$@" \
            --log-dir "$dir" --interval 1 >/dev/null 2>&1 &
        local pid=$!
        sleep "$(python3 -c "import random; print(random.randint(20, $maxdelay) / 1000)")"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        local c
        if c=$(logs_prefix "$dir" 2>&1); then counts="$counts $c"; else bad=$((bad + 1)); echo "$c"; fi
    done
    echo "records logged when killed:$counts"
    [ "$bad" -eq 0 ]
}

# The success log and the PDF name the same records, whatever moment the run ends at; the
# output folder holds the PDF or nothing.
log_agrees_with_pdf() { # log dir, output dir
    python3 - "$1" "$2" <<'PY'
import glob, os, re, subprocess, sys
logs, out = sys.argv[1], sys.argv[2]
logged = b''.join(open(f, 'rb').read() for f in glob.glob(logs + '/*_成功.txt'))
assert logged == b'' or logged.endswith(b'\r\n'), 'torn success log'
in_log = re.findall(rb'^NO\d{6}', logged, re.M)
assert len(in_log) == len(set(in_log)), 'a record logged twice'
left = sorted(os.listdir(out))
assert left in ([], ['out.pdf']), ('left behind', left)
in_pdf = set()
if left:
    text = subprocess.run(['pdftotext', out + '/out.pdf', '-'], capture_output=True, check=True).stdout
    in_pdf = set(re.findall(rb'NO\d{6}', text))
assert set(in_log) == in_pdf, ('log and PDF differ', len(in_log), len(in_pdf))
print(len(in_log))
PY
}

pdf_kills() { # signal, iterations in $n
    local sig=$1 bad=0 counts=""
    for i in $(seq 1 "$n"); do
        local dir=$tmp/pdf$sig$i
        mkdir -p "$dir/out"
        "$cli" batch "$inv/invoice.kpt" "$tmp/big.txt" --template "$inv/invoice.sft" \
            --pdf "$dir/out/out.pdf" --log-dir "$dir/logs" --interval 0 >"$dir/err" 2>&1 &
        local pid=$!
        sleep "$(python3 -c "import random; print(random.randint(50, $maxdelay) / 1000)")"
        kill "-$sig" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        local rc=$? c
        if ! c=$(log_agrees_with_pdf "$dir/logs" "$dir/out" 2>&1); then
            bad=$((bad + 1)); echo "$c"; continue
        fi
        counts="$counts $c"
        if [ "$sig" = TERM ] && [ $rc -eq 143 ] && [ "$c" -eq 0 ]; then
            : # ended before the run began: nothing written, nothing logged
        elif [ "$sig" = TERM ] && { [ $rc -eq 0 ] || [ $rc -eq 3 ]; } &&
            grep -q "holds records 1 to 30000" "$dir/err"; then
            : # the run was through before the signal came (3: some groups rejected)
        elif [ "$sig" = TERM ]; then
            # Stopped as by Ctrl+C: exit 1, every record up to the stop in one of the logs,
            # and a hint that starts where the PDF ends, into a new file.
            if [ $rc -ne 1 ] || ! grep -q "start again there with --start" "$dir/err" ||
                ! logs_prefix "$dir/logs" "$tmp/big.txt" >/dev/null; then
                bad=$((bad + 1)); echo "TERM run $i: status $rc"; cat "$dir/err"
            elif [ "$c" -gt 0 ] && ! grep -q -- "--pdf $dir/out/out-from-" "$dir/err"; then
                bad=$((bad + 1)); echo "TERM run $i: the hint names no new file"; cat "$dir/err"
            fi
        fi
    done
    echo "records in log and PDF after SIG$sig:$counts"
    [ "$bad" -eq 0 ]
}

python3 - "$tmp/data.txt" "$tmp/big.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
open(sys.argv[2], 'wb').write(b''.join(b'NO%06d||' % i + lines[i % 3000].split(b'||', 1)[1] + b'\r\n'
                                       for i in range(30000)))
PY

n=10 maxdelay=700 check "killed dry runs log every record once, in order" run_kills --dry-run
n=4 maxdelay=1000 check "SIGKILL: the success log names exactly the records of the PDF" pdf_kills KILL
n=4 maxdelay=1000 check "SIGTERM: the PDF is finished and the log names exactly its records" pdf_kills TERM

# SIGKILL at the instant the PDF takes the place of the previous one: either the previous
# PDF with no record logged as printed, or the new PDF with its records logged, whole. A kill
# between the PDF's rename and its log's leaves a note that the next run in the log folder
# reads to publish the log (the new state), so the state is judged after such a run.
pdf_appears() { # iterations in $n
    local bad=0 seen="" r
    for i in $(seq 1 "$n"); do
        local dir=$tmp/appear$i
        mkdir -p "$dir/out"
        printf 'old pdf' >"$dir/out/out.pdf"
        if ! r=$(python3 - "$cli" "$inv" "$tmp/big.txt" "$dir" 2>&1 <<'PY'
import glob, os, re, signal, subprocess, sys
cli, inv, data, d = sys.argv[1:]
out = d + '/out/out.pdf'
old = os.stat(out).st_ino
p = subprocess.Popen([cli, 'batch', inv + '/invoice.kpt', data, '--template', inv + '/invoice.sft',
                      '--pdf', out, '--log-dir', d + '/logs', '--stop', '40', '--interval', '0'],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
while p.poll() is None:
    try:
        if os.stat(out).st_ino != old:
            os.kill(p.pid, signal.SIGKILL)
            break
    except FileNotFoundError:
        pass
p.wait()
killed = glob.glob(d + '/logs/*_成功.txt')
assert len(killed) == 1, ('the killed run made no success log', killed)
was_hidden = bool(glob.glob(d + '/logs/.*'))
subprocess.run([cli, 'batch', inv + '/invoice.kpt', data, '--template', inv + '/invoice.sft',
                '--dry-run', '--stop', '1', '--log-dir', d + '/logs'],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
assert glob.glob(d + '/logs/.*') == [], ('hidden files left after the next run', glob.glob(d + '/logs/.*'))
logged = open(killed[0], 'rb').read()
in_log = re.findall(rb'^NO\d{6}', logged, re.M)
assert logged == b'' or logged.endswith(b'\r\n'), 'torn success log'
left = sorted(os.listdir(d + '/out'))
assert left == ['out.pdf'], ('left behind', left)
if open(out, 'rb').read() == b'old pdf':
    assert in_log == [], ('records logged, the PDF is the old one', len(in_log))
    print('old')
else:
    text = subprocess.run(['pdftotext', out, '-'], capture_output=True, check=True).stdout
    in_pdf = re.findall(rb'NO\d{6}', text)
    assert in_log and sorted(in_log) == sorted(set(in_pdf)), ('log and PDF differ', len(in_log), len(set(in_pdf)))
    print('new(finished by the next run)' if was_hidden else 'new')
PY
        ); then bad=$((bad + 1)); echo "$r"; else seen="$seen $r"; fi
    done
    echo "states after a kill as the PDF appears:$seen"
    [ "$bad" -eq 0 ]
}
n=6 check "SIGKILL as the PDF appears: the old state or the new one, whole" pdf_appears

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
