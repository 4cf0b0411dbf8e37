#!/usr/bin/env bash
# pressel-cli convert on legacy .qzn forms and on .emf/.wmf drawings, made here byte by byte.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
passes=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}

python3 - "$tmp" <<'PY'
import struct, sys
out = sys.argv[1]

def qzn(path, version=10):
    h = bytearray(64)
    struct.pack_into('<ii', h, 8, version, 64)
    h[42], h[43] = 3, 1  # A4, landscape
    def rec(kind, size, tag, l, t, w, hh):
        r = bytearray(size)
        struct.pack_into('<iiihhhh', r, 8, kind, size, tag, l, t, w, hh)
        return r
    frame = rec(20, 48, 1, 10, 20, 300, 100)
    struct.pack_into('<iiBh', frame, 30, 0, 0xFF, 2, 0)
    text = b'Hello'
    tr = rec(50, 80 + len(text) + 3, 2, 20, 30, 100, 20)
    tr[29], tr[30], tr[31:36] = 12, 5, b'Arial'
    struct.pack_into('<h', tr, 55, -16)
    tr[66], tr[79], tr[80:80 + len(text)] = 1, len(text), text
    field = rec(60, 124, 3, 40, 50, 120, 20)
    name = b'Total'
    field[66], field[67:67 + len(name)], field[107] = len(name), name, 1
    open(path, 'wb').write(bytes(h + frame + tr + field))

def emf(path):
    recs = [struct.pack('<IIiiii', 43, 24, 0, 0, 408, 300)]
    s = b'<Name>'
    t = (struct.pack('<II4iIff', 83, 0, 0, 0, 0, 0, 1, 0, 0)
         + struct.pack('<iiIII4iI', 4, 5, len(s), 76, 0, 0, 0, 0, 0, 0) + s + b'\0\0')
    recs.append(t[:4] + struct.pack('<I', len(t)) + t[8:])
    body = b''.join(recs)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    hdr = struct.pack('<II4i4iIIIIHHIII', 1, 108, 0, 0, 99, 99, 0, 0, 2646, 2646, 0x464D4520,
                      0x10000, 108 + len(body) + 20, len(recs) + 2, 1, 0, 0, 0, 0)
    hdr += struct.pack('<iiiiIIIii', 1920, 1440, 508, 381, 0, 0, 0, 508000, 381000)
    open(path, 'wb').write(hdr + body + eof)

def wmf(path, placeable):
    rect = struct.pack('<IH4h', 7, 0x041B, 20, 408, 0, 0)
    text = struct.pack('<IHh', 9, 0x0521, 6) + b'<City>' + struct.pack('<hh', 5, 4)
    recs = rect + text + struct.pack('<IH', 3, 0)
    head = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(recs)) // 2, 0, 10, 0)
    place = struct.pack('<IH4hHIH', 0x9AC6CDD7, 0, 0, 0, 408, 20, 1440, 0, 0) if placeable else b''
    open(path, 'wb').write(place + head + recs)

qzn(out + '/form.qzn')
qzn(out + '/old.qzn', 9)
emf(out + '/drawing.emf')
wmf(out + '/drawing.wmf', True)
wmf(out + '/plain.WMF', False)
open(out + '/bad.emf', 'wb').write(b'not a metafile')
open(out + '/cut.qzn', 'wb').write(open(out + '/form.qzn', 'rb').read()[:-30])
PY

check "qzn converts" status 0 "$cli" convert "$tmp/form.qzn" "$tmp/form.kpt"
check "qzn paper" grep -q "PaperSize = kpA4" "$tmp/form.kpt"
check "qzn orientation" grep -q "Orientation = kpLandscape" "$tmp/form.kpt"
check "qzn frame" grep -q "object TKPFrame" "$tmp/form.kpt"
check "qzn text" grep -q "Text = 'Hello'" "$tmp/form.kpt"
check "qzn field" grep -q "FieldName = 'Total'" "$tmp/form.kpt"
check "qzn field template font" bash -c "sed -n '/object TKPDefaultField/,/^  end/p' '$tmp/form.kpt' | grep -q \"FontName = 'Courier New'\""
check "converted form reads back" status 0 "$cli" convert "$tmp/form.kpt" "$tmp/form.kpb"
check "a cut-off qzn keeps what came before" status 0 "$cli" convert "$tmp/cut.qzn" "$tmp/cut.kpt"
check "cut-off qzn has its text" grep -q "Text = 'Hello'" "$tmp/cut.kpt"
check "cut-off qzn lost its field" bash -c "! grep -q 'object TKPField' '$tmp/cut.kpt'"
check "wrong version fails" status 1 "$cli" convert "$tmp/old.qzn" "$tmp/old.kpt"
check "wrong version message" grep -q "pressel-cli: $tmp/old.qzn: Invalid QZN file, try using Ravod Ezoda v5 to convert first" "$tmp/err"
check "nothing written for a wrong version" test ! -e "$tmp/old.kpt"

check "emf converts" status 0 "$cli" convert "$tmp/drawing.emf" "$tmp/emf.kpt"
check "emf frame at page width" grep -q "Width = 816" "$tmp/emf.kpt"
check "emf field" grep -q "FieldName = 'Name'" "$tmp/emf.kpt"
for w in drawing.wmf plain.WMF; do
    check "$w converts" status 0 "$cli" convert "$tmp/$w" "$tmp/$w.kpt"
    check "$w frame at page width" grep -q "Width = 816" "$tmp/$w.kpt"
    check "$w field" grep -q "FieldName = 'City'" "$tmp/$w.kpt"
    check "$w field scaled" grep -q "Left = 8" "$tmp/$w.kpt"
done
check "info reads a drawing" bash -c "'$cli' info '$tmp/drawing.emf' --json | python3 -c 'import json,sys; d=json.load(sys.stdin); p=d[\"children\"][7]; assert [c[\"class\"] for c in p[\"children\"]]==[\"TKPFrame\",\"TKPField\"]'"
check "not a metafile fails" status 1 "$cli" convert "$tmp/bad.emf" "$tmp/bad.kpt"
check "not a metafile message" grep -q "pressel-cli: Invalid picture file" "$tmp/err"

echo "$passes passed, $fails failed"
[ $fails -eq 0 ]
