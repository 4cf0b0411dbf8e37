#!/usr/bin/env bash
# pressel-cli convert to pictures and RTF, the files opened by real readers: the office
# suite shows metafiles and RTF documents (checked as PDF text and pixels), ImageMagick
# decodes the bitmaps.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
fails=0
form="$root/examples/waybill/waybill.kpt"
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passed=$((passed + 1)); else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}
has_text() { # pdf, text...
    local pdf=$1; shift
    pdftotext -layout "$pdf" "$tmp/text.txt" || return 1
    for t in "$@"; do grep -qF -- "$t" "$tmp/text.txt" || { echo "  missing \"$t\""; return 1; }; done
}
inked() { # pdf, least share of dark pixels in per mille: the page is not blank
    pdftoppm -r 40 -gray -f 1 -l 1 "$1" "$tmp/shot" || return 1
    python3 - "$tmp"/shot*.pgm "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
pixels = parts[4][-w * h:]
dark = sum(1 for p in pixels if p < 128)
share = dark * 1000 // (w * h)
print("  dark pixels per mille:", share)
sys.exit(0 if share >= int(sys.argv[2]) else 1)
PY
    local r=$?
    rm -f "$tmp"/shot*.pgm
    return $r
}

# A three-page copy of the sample: the page twice more, the last one narrower.
python3 - "$form" "$tmp/three.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read()
start = t.index(b"\r\n  object TKPPage\r\n") + 2
end = t.index(b"\r\n  end\r\n", start) + len(b"\r\n  end\r\n")
page = t[start:end]
narrow = page.replace(b"    Width = 869\r\n", b"    Width = 500\r\n", 1)
assert narrow != page
open(sys.argv[2], 'wb').write(t[:end] + page + narrow + t[end:])
PY

for ext in emf wmf rtf bmp gif; do
    check "convert to .$ext" status 0 env -u QT_QPA_PLATFORM -u DISPLAY "$cli" convert "$form" "$tmp/waybill.$ext"
    check ".$ext: nothing on stderr" test ! -s "$tmp/err"
done
check "three pages to RTF" status 0 "$cli" convert "$tmp/three.kpt" "$tmp/three.rtf"
check "three pages to BMP" status 0 "$cli" convert "$tmp/three.kpt" "$tmp/three.bmp"
check "three pages to GIF" status 0 "$cli" convert "$tmp/three.kpt" "$tmp/three.gif"

check "RTF document layout" python3 - "$tmp/waybill.rtf" "$tmp/three.rtf" <<'PY'
import sys
one = open(sys.argv[1], 'rb').read()
three = open(sys.argv[2], 'rb').read()
assert one.startswith(b"{\\rtf1\\ansi\r\n{\\*\\shppict{\\pict\\picscalex70\\picscaley70\\picw22992\\pich12700\\emfblip\r\n"), one[:120]
assert one.endswith(b"}}\r\n}\r\n") and b"\\page" not in one
assert b"\\picwgoal13035\\pichgoal7200\\wmetafile8\r\n" in one
assert three.count(b"\\page\r\n") == 2 and three.count(b"{\\rtf1") == 1
assert all(len(l) <= 128 for l in one.split(b"\r\n") if l[:1].isalnum())
PY

check "the EMF opens again as a form" status 0 "$cli" convert "$tmp/waybill.emf" "$tmp/again.kpt"
check "the WMF opens again as a form" status 0 "$cli" convert "$tmp/waybill.wmf" "$tmp/again2.kpt"
check "with the texts as objects" grep -q "13800138000" "$tmp/again2.kpt"

# Pictures decode with ImageMagick at the first page's size.
check "BMP decodes" bash -c "identify '$tmp/waybill.bmp' | grep -q 'BMP3\\? 869x480 '"
check "GIF decodes" bash -c "identify '$tmp/waybill.gif' | grep -q 'GIF 869x480 '"
check "three-page BMP shows the first page" bash -c "identify '$tmp/three.bmp' | grep -q 'BMP3\\? 869x480 '"
check "three-page GIF shows the first page" bash -c "identify '$tmp/three.gif' | grep -q 'GIF 869x480 '"
check "GIF looks like the BMP" bash -c "compare -metric AE -fuzz 12% '$tmp/waybill.bmp' '$tmp/waybill.gif' null: 2>'$tmp/ae'; [ \$(cut -d' ' -f1 '$tmp/ae' | cut -d. -f1) -lt 2000 ]"
check "BMP is not blank" bash -c "[ \$(convert '$tmp/waybill.bmp' -threshold 50% -format '%[fx:int(1000*(1-mean))]' info:) -ge 5 ]"

# Metafiles and RTF open in the office suite and show the page.
if command -v soffice >/dev/null; then
    # Each conversion names its PDF after its input: one folder for each kind.
    mkdir -p "$tmp/pdf"
    timeout 300 soffice -env:UserInstallation=file://$tmp/lo --headless --convert-to pdf \
        --outdir "$tmp/pdf" "$tmp/three.rtf" >"$tmp/soffice.log" 2>&1
    for ext in emf wmf rtf; do
        mkdir -p "$tmp/pdf-$ext"
        timeout 300 soffice -env:UserInstallation=file://$tmp/lo --headless --convert-to pdf \
            --outdir "$tmp/pdf-$ext" "$tmp/waybill.$ext" >>"$tmp/soffice.log" 2>&1
        pdf="$tmp/pdf-$ext/waybill.pdf"
        check "office suite opens the .$ext" test -s "$pdf"
        check ".$ext shows the form's texts" has_text "$pdf" 13800138000 13900139000 2026-12-16
        check ".$ext page is drawn" inked "$pdf" 2
    done
    check "three-page RTF opens" test -s "$tmp/pdf/three.pdf"
    # The office suite keeps the first two pictures on one sheet (it drops a page break
    # that directly follows the first picture), so count the pictures' texts.
    check "three-page RTF shows three pages' pictures" bash -c "[ \$(pdftotext '$tmp/pdf/three.pdf' - | grep -c 13800138000) -eq 3 ]"
else
    echo "FAILED: soffice is not installed (scripts/setup.sh installs it)"
    fails=$((fails + 1))
fi

# Failures leave no file behind.
check "JPG refused" status 1 "$cli" convert "$form" "$tmp/x.jpg"
check "its message" grep -q "^pressel-cli: JPG not enabled" "$tmp/err"
check "no JPG written" test ! -e "$tmp/x.jpg"
check "unwritable target fails" status 1 "$cli" convert "$form" "$tmp/no/dir/x.rtf"
check "its message names the file" grep -q "Cannot create file $tmp/no/dir/x.rtf" "$tmp/err"
sed 's/    Width = 869\r$/    Width = 0\r/' "$form" >"$tmp/zero.kpt"
for ext in rtf emf bmp; do
    check "page width zero: .$ext fails" status 1 "$cli" convert "$tmp/zero.kpt" "$tmp/zero.$ext"
    check "page width zero: .$ext message" grep -q "Page width is zero" "$tmp/err"
    check "page width zero: no .$ext" test ! -e "$tmp/zero.$ext"
done

echo "$passed passed, $fails failed"
[ "$fails" -eq 0 ]
