#!/usr/bin/env bash
# Two runs on one output: while a batch run writes its PDF, every other run that would
# write the same file (by the same name, or through a link) is refused with a clear
# message and writes nothing; the first run's PDF and success log then agree exactly.
# Runs that start in the same second with one log folder get logs of their own.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill -KILL $first 2>/dev/null; rm -rf "$tmp"' EXIT
pass=0 fails=0
check() {
    local what=$1; shift
    if "$@"; then pass=$((pass + 1)); echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; fi
}
status() { local want=$1; shift; "$@" >"$tmp/out" 2>"$tmp/err"; [ $? -eq "$want" ]; }
command -v pdftotext >/dev/null || { echo "SKIPPED: pdftotext is not installed (poppler-utils)"; exit 0; }
inv=$root/examples/invoice
python3 - "$inv/invoice.txt" "$tmp/data.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
open(sys.argv[2], 'wb').write(b''.join(b'NO%06d||' % i + lines[i % len(lines)].split(b'||', 1)[1] + b'\r\n'
                                       for i in range(3000)))
PY
batch() { # pdf, log dir, more options...
    local pdf=$1 logs=$2; shift 2
    "$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" --pdf "$pdf" --log-dir "$logs" "$@"
}

mkdir -p "$tmp/o"
ln -s o/out.pdf "$tmp/alias.pdf"
"$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" --pdf "$tmp/o/out.pdf" \
    --log-dir "$tmp/logs1" --interval 20 >"$tmp/first.err" 2>&1 &
first=$!
for _ in $(seq 100); do ls "$tmp"/logs1/*_失败.txt >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
check "a second batch on the same PDF is refused" status 1 batch "$tmp/o/out.pdf" "$tmp/logs2"
check "saying that another process writes it" grep -q "Cannot create file $tmp/o/out.pdf: another process is writing this file" "$tmp/err"
check "before it logged anything" test -z "$(ls -A "$tmp/logs2" 2>/dev/null)"
check "a batch on a link to it is refused" status 1 batch "$tmp/alias.pdf" "$tmp/logs3"
check "print into it is refused" status 1 "$cli" print "$inv/invoice.kpt" --pdf "$tmp/o/out.pdf"
check "convert into it is refused" status 1 "$cli" convert "$inv/invoice.kpt" "$tmp/o/out.pdf"
check "the first run is still going" kill -0 $first
kill -TERM $first
wait $first
rc=$?
first=""
check "the first run stops as asked" test $rc -eq 1
check "its PDF and its success log name the same records" python3 - "$tmp/logs1" "$tmp/o/out.pdf" <<'PY'
import glob, re, subprocess, sys
logged = open(glob.glob(sys.argv[1] + '/*_成功.txt')[0], 'rb').read()
in_log = re.findall(rb'^NO\d{6}', logged, re.M)
text = subprocess.run(['pdftotext', sys.argv[2], '-'], capture_output=True, check=True).stdout
in_pdf = set(re.findall(rb'NO\d{6}', text))
assert in_log and len(in_log) == len(set(in_log)) and set(in_log) == in_pdf, (len(in_log), len(in_pdf))
PY
check "no file is left beside it" test "$(ls -A "$tmp/o")" = out.pdf
check "once it has ended the PDF can be written again" status 0 batch "$tmp/alias.pdf" "$tmp/logs4" --stop 4

# Two runs into one log folder at the same moment never share a log.
batch "$tmp/a.pdf" "$tmp/shared" --stop 28 >"$tmp/a.err" 2>&1 &
a=$!
batch "$tmp/b.pdf" "$tmp/shared" --stop 28 >"$tmp/b.err" 2>&1
wait $a
check "runs side by side name different logs" test "$(grep -h 'success log:' "$tmp/a.err" "$tmp/b.err" | sort -u | wc -l)" = 2
check "each log holds its own run's 30 records" python3 - "$tmp/shared" <<'PY'
import glob, sys
for f in glob.glob(sys.argv[1] + '/*_成功.txt'):
    lines = open(f, 'rb').read().split(b'\r\n')[:-1]
    assert len(lines) == len(set(lines)) == 30, (f, len(lines))
PY

# Sequential runs in one second get logs of their own too: a reprint from one success log
# prints each record once.
for k in 1 2 3; do
    "$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" --dry-run --stop 1 --log-dir "$tmp/second" >/dev/null 2>&1
done
check "three runs, three success logs of one group each" python3 - "$tmp/second" <<'PY'
import glob, sys
logs = [open(f, 'rb').read() for f in glob.glob(sys.argv[1] + '/*_成功.txt')]
assert len(logs) == 3 and logs[0] and logs.count(logs[0]) == 3, logs
PY

# The claim on an output is the user's own: another local user writing the same name (in a
# folder all may write to) neither blocks this user's run nor is blocked by it.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    mkdir -p "$tmp/pub" "$tmp/nobody-home"
    chmod 1777 "$tmp/pub"
    chmod 0755 "$tmp"
    chown nobody "$tmp/nobody-home"
    env -u XDG_RUNTIME_DIR HOME=/nonexistent PRESSEL_HOME="$tmp/nobody-home" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" --pdf "$tmp/pub/out.pdf" \
        --log-dir "$tmp/nobody-home/logs" --interval 50 >"$tmp/other.err" 2>&1 &
    first=$!
    for _ in $(seq 100); do ls "$tmp"/nobody-home/logs/*_失败.txt >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 0.5
    check "another user's run on the same name is going" kill -0 $first
    check "this user's run on that name is not blocked" status 0 batch "$tmp/pub/out.pdf" "$tmp/logs5" --stop 4
    kill -KILL $first 2>/dev/null
    wait $first 2>/dev/null
    first=""
else
    echo "SKIPPED: another user's claim needs root and setpriv"
fi

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
