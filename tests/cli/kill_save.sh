#!/usr/bin/env bash
# A save killed at random moments leaves the old or the new complete form on disk, never
# a mix or a torn file: convert of a big form to .kpb and .kpt, killed with SIGKILL.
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

# Two big forms that differ in every object: the invoice example with thousands of texts more.
python3 - "$root/examples/invoice/invoice.kpt" "$tmp" <<'PY'
import sys
base = open(sys.argv[1], 'rb').read()
at = base.index(b'\r\n    object TKPText') + 2
for tag, n in ((b'a', 20000), (b'b', 21000)):
    rows = []
    for i in range(n):
        rows += [b'    object TKPText', b"      Text = '%s text number %d'" % (tag, i),
                 b'      Left = %d' % (i % 700), b'      Top = %d' % (i % 1000), b'    end']
    open('%s/%s.kpt' % (sys.argv[2], tag.decode()), 'wb').write(base[:at] + b'\r\n'.join(rows) + b'\r\n' + base[at:])
PY

# The form as the program reads it back, in the text form.
canon() { "$cli" convert "$1" "$2" 2>/dev/null; }

run_kills() { # extension, iterations
    local ext=$1 n=$2 out=$tmp/out.$1
    "$cli" convert "$tmp/a.kpt" "$tmp/a.$ext" && canon "$tmp/a.$ext" "$tmp/a.canon.kpt"
    "$cli" convert "$tmp/b.kpt" "$tmp/b.$ext" && canon "$tmp/b.$ext" "$tmp/b.canon.kpt"
    cp "$tmp/a.$ext" "$out"
    # How long one save takes, so the kills land before, during and after the writing.
    local t0 t1 span
    t0=$(date +%s%N); "$cli" convert "$tmp/b.kpt" "$tmp/timing.$ext"; t1=$(date +%s%N)
    span=$(( (t1 - t0) / 1000000 + 20 ))
    [ "$span" -gt 660 ] && span=660
    local bad=0 torn=0 killed=0 src
    for i in $(seq 1 "$n"); do
        if cmp -s "$out" "$tmp/a.$ext"; then src=b; else src=a; fi
        local delay
        delay=$(printf '0.%03d' $(( RANDOM % (span * 3 / 2) )))
        "$cli" convert "$tmp/$src.kpt" "$out" 2>/dev/null &
        local pid=$!
        sleep "$delay"
        kill -KILL "$pid" 2>/dev/null && killed=$((killed + 1))
        wait "$pid" 2>/dev/null
        if ! canon "$out" "$tmp/check.kpt"; then
            torn=$((torn + 1))
            cp "$tmp/a.$ext" "$out"
        elif ! cmp -s "$tmp/check.kpt" "$tmp/a.canon.kpt" && ! cmp -s "$tmp/check.kpt" "$tmp/b.canon.kpt"; then
            bad=$((bad + 1))
            cp "$tmp/a.$ext" "$out"
        fi
    done
    # A killed save writes into a file without a name, so nothing is left beside the target
    # (where the file system cannot make such files, a named temporary file may stay).
    local left
    left=$(find "$tmp" -maxdepth 1 -name ".out.$ext.*" | wc -l)
    echo "$ext: $n saves, $killed killed while running, save takes ~${span} ms, $left files left"
    [ "$torn" -eq 0 ] && [ "$bad" -eq 0 ] && { [ "$left" -eq 0 ] || ! unnamed_files; }
}

unnamed_files() {
    python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY, 0o600))' "$tmp" 2>/dev/null
}

check "killed .kpb saves leave the old or the new form" run_kills kpb 15
check "killed .kpt saves leave the old or the new form" run_kills kpt 15

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
