#!/usr/bin/env bash
# A batch run killed at random moments: the logs never name a record twice and name every
# record up to the last one reached, each with its bytes unchanged.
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

logs_prefix() { # log dir
    python3 - "$tmp/data.txt" "$1" <<'PY'
import glob, sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
index = {l: i for i, l in enumerate(lines)}
got = []
for f in glob.glob(sys.argv[2] + '/*.txt'):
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

n=10 maxdelay=700 check "killed dry runs log every record once, in order" run_kills --dry-run
n=6 maxdelay=2000 check "killed PDF runs log every record once, in order" run_kills --pdf "$tmp/out.pdf"

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
