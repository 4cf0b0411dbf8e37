#!/usr/bin/env bash
# pressel-cli render: pages painted into PNG images of the zoomed page size.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
form="$root/examples/waybill/waybill.kpt"
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}
size_is() { # png, width, height
    python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); assert d[:8]==b'\x89PNG\r\n\x1a\n'; w,h=struct.unpack('>II',d[16:24]); assert (w,h)==(int(sys.argv[2]),int(sys.argv[3])), (w,h)" "$@"
}

check "renders without a display set" status 0 env -u QT_QPA_PLATFORM -u DISPLAY "$cli" render "$form" "$tmp/view.png"
check "nothing on stderr" test ! -s "$tmp/err"
check "page size at 100%" size_is "$tmp/view.png" 869 480
check "zoom 50 truncates" status 0 "$cli" render "$form" "$tmp/half.png" --zoom 50
check "half size" size_is "$tmp/half.png" 434 240
check "zoom 150" status 0 "$cli" render "$form" "$tmp/big.png" --zoom=150 --page 1
check "one and a half" size_is "$tmp/big.png" 1303 720
check "print mode" status 0 "$cli" render "$form" "$tmp/print.png" --mode print
check "the frame that does not print is missing on paper" bash -c "! cmp -s '$tmp/view.png' '$tmp/print.png'"
check "design mode" status 0 "$cli" render "$form" "$tmp/design.png" --mode design
"$cli" new "$tmp/base.kpt"
python3 - "$tmp/base.kpt" "$tmp/field.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read().decode('ascii')
field = ("    object TKPField\r\n      FieldName = 'amount'\r\n      TabOrder = 0\r\n"
         "      Data = '12.50'\r\n      Left = 40\r\n      Top = 40\r\n    end\r\n")
t = t.replace("    PrinterOffsetY = 0\r\n  end\r\n", "    PrinterOffsetY = 0\r\n" + field + "  end\r\n")
open(sys.argv[2], 'wb').write(t.encode('ascii'))
PY
"$cli" render "$tmp/field.kpt" "$tmp/fview.png" && "$cli" render "$tmp/field.kpt" "$tmp/fdesign.png" --mode design
check "design mode shows the field's name, not its value" bash -c "! cmp -s '$tmp/fview.png' '$tmp/fdesign.png'"
check "active and print design modes" status 0 "$cli" render "$form" "$tmp/a.png" --mode active
check "print design mode" status 0 "$cli" render "$form" "$tmp/pd.png" --mode printdesign
check "binary forms render the same" status 0 "$cli" convert "$form" "$tmp/w.kpb"
check "binary render" status 0 "$cli" render "$tmp/w.kpb" "$tmp/bin.png"
check "same pixels" cmp -s "$tmp/view.png" "$tmp/bin.png"
check "a page that does not exist fails" status 1 "$cli" render "$form" "$tmp/x.png" --page 2
check "with a message" grep -q "^pressel-cli: The form has no page 2" "$tmp/err"
check "no image then" test ! -e "$tmp/x.png"
check "unknown mode is wrong usage" status 2 "$cli" render "$form" "$tmp/x.png" --mode paper
check "zero zoom is wrong usage" status 2 "$cli" render "$form" "$tmp/x.png" --zoom 0
check "page 0 is wrong usage" status 2 "$cli" render "$form" "$tmp/x.png" --page 0
check "missing output is wrong usage" status 2 "$cli" render "$form"
check "missing form fails" status 1 "$cli" render "$tmp/none.kpt" "$tmp/x.png"
check "unwritable output fails" status 1 "$cli" render "$form" "$tmp/no/dir/x.png"
check "its message" grep -q "Cannot create file" "$tmp/err"
# A barcode that cannot encode its text draws nothing: the render says which and why.
python3 - "$root/examples/invoice/invoice.kpt" "$tmp/badcode.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read()
# The first barcode without its stored picture, so that its text is encoded when read.
i = t.index(b"object TKPBarCode")
t = t[:i] + b"object TKPBarCode\r\n      " + t[t.index(b"Left = ", i):]
t = t.replace(b"Style = bsCode128B\r\n      Text = 'NO00000000'", b"Style = bsEAN13\r\n      Text = 'NOT-DIGITS'", 1)
open(sys.argv[2], 'wb').write(t)
PY
check "an undrawable barcode still renders" status 0 "$cli" render "$tmp/badcode.kpt" "$tmp/bad.png"
check "it is named with the reason" grep -q "^pressel-cli: $tmp/badcode.kpt: page 1, barcode .*NOT-DIGITS.* cannot be encoded: .*(drawn without it)" "$tmp/err"
check "the image is written" test -s "$tmp/bad.png"
# A page background that cannot be decoded (random bytes, a header of 60000 x 60000 pixels)
# is named like a picture object: render draws without it, a print that would print it
# (the design print shows backgrounds) refuses, and one that leaves backgrounds out names it.
python3 - "$form" "$tmp" <<'PY'
import os, struct, sys
src = open(sys.argv[1], 'rb').read()
i = src.index(b'Background.Data = {'); j = src.index(b'}', i)
def form(data):
    blob = bytes([7]) + b'TBitmap' + struct.pack('<I', len(data)) + data
    h = blob.hex().upper().encode()
    return src[:i] + b'Background.Data = {\r\n' + b'\r\n'.join(b'      ' + h[k:k + 64] for k in range(0, len(h), 64)) + b'}' + src[j + 1:]
huge = b'BM' + struct.pack('<IHHI', 70, 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, 60000, 60000, 1, 24, 0, 16, 0, 0, 0, 0) + bytes(16)
for name, data in (('random', os.urandom(300)), ('huge', huge)):
    open(f'{sys.argv[2]}/bg-{name}.kpt', 'wb').write(form(data))
PY
for bg in random huge; do
    reason="cannot be decoded"; [ $bg = huge ] && reason="60000 x 60000 pixels is too large to decode"
    check "$bg background: render draws without it" status 0 "$cli" render "$tmp/bg-$bg.kpt" "$tmp/bg.png"
    check "$bg background: named with the reason" grep -q "^pressel-cli: $tmp/bg-$bg.kpt: page 1, background: .*$reason.* (drawn without it)" "$tmp/err"
    check "$bg background: a print that shows it refuses" status 1 "$cli" print "$tmp/bg-$bg.kpt" --pdf "$tmp/bg.pdf" --design
    check "$bg background: naming it" grep -q "^pressel-cli: $tmp/bg-$bg.kpt: page 1, background: .*$reason" "$tmp/err"
    check "$bg background: and writes nothing" test ! -e "$tmp/bg.pdf"
    check "$bg background: a print without backgrounds prints" status 0 "$cli" print "$tmp/bg-$bg.kpt" --pdf "$tmp/bg.pdf"
    check "$bg background: and names it" grep -q "^pressel-cli: $tmp/bg-$bg.kpt: page 1, background: .*(not printed: the form prints no backgrounds)" "$tmp/err"
    rm -f "$tmp/bg.pdf"
done
check "help" status 0 "$cli" render --help

echo "$(( $(grep -c '^check ' "$0") - fails )) passed, $fails failed"
[ $fails -eq 0 ]
