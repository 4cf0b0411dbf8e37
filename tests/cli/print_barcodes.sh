#!/usr/bin/env bash
# Barcodes on paper: print --pdf draws them as vector bars in whole 600 dpi dots, which a
# scanner (zbarimg, on a 300 dpi rendering) reads back for every style and module width;
# the convert PDF writer keeps its barcode images lossless; a text that cannot be encoded
# prints nothing and the caller hears of it.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
py="$root/tests/cli/print_barcodes.py"
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}
for tool in zbarimg pdftoppm pdfimages qpdf; do
    command -v $tool >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup.sh)"; exit 1; }
done

"$cli" new "$tmp/base.kpt"
python3 "$py" forms "$tmp/base.kpt" "$tmp"

# Every style at every module width (the two-dimensional ones last): decoded from a 300 dpi rendering, bars measured in
# the PDF.
for w in 0.19 0.25 0.33 0.5; do
    pdf="$tmp/bars-$w.pdf"
    check "module $w mm: printed" status 0 "$cli" print "$tmp/bars-$w.kpt" --pdf "$pdf"
    check "module $w mm: no image in the PDF" bash -c "[ \$(pdfimages -list '$pdf' | wc -l) -eq 2 ]"
    qpdf --qdf --object-streams=disable "$pdf" "$tmp/qdf.pdf"
    check "module $w mm: every bar a whole number of modules" python3 "$py" bars "$tmp/qdf.pdf" "$w"
    rm -f "$tmp"/page-*.png
    pdftoppm -r 300 -gray -x 0 -y 0 -W 2480 -H 900 -png "$pdf" "$tmp/page" # the top 76 mm
    n=0
    while IFS=$'\t' read -r style text want; do
        n=$((n + 1))
        png=$(printf '%s/page-%02d.png' "$tmp" "$n")
        [ -n "$want" ] || continue # zbarimg does not read it: its geometry was checked
        got=$(zbarimg -q "$png" 2>/dev/null)
        check "module $w mm: $style \"$text\" scans (read: ${got:-nothing})" python3 "$py" decoded "$want" "$got"
    done <"$tmp/styles.txt"
done

# The text under the bars is text in the PDF.
check "the human-readable text is text" bash -c "pdftotext -f 1 -l 1 '$tmp/bars-0.33.pdf' - | grep -q PRESSEL-42"

# The convert PDF writer: barcode images stay lossless.
check "convert to PDF" status 0 "$cli" convert "$tmp/bars-0.33.kpt" "$tmp/conv.pdf"
pdfimages -list "$tmp/conv.pdf" >"$tmp/images"
check "convert: one image a barcode" bash -c "[ \$(tail -n +3 '$tmp/images' | wc -l) -eq \$(wc -l <'$tmp/styles.txt') ]"
check "convert: no JPEG" bash -c "! tail -n +3 '$tmp/images' | grep -q jpeg"

# A text its symbology cannot encode.
python3 - "$tmp/bars-0.33.kpt" "$tmp/bad.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read().decode('latin-1')
t = t.replace("Text = '20261216'", "Text = '2026121'\r\n      ShowName = 'odd'", 1)
open(sys.argv[2], 'wb').write(t.encode('latin-1'))
PY
check "print refuses" status 1 "$cli" print "$tmp/bad.kpt" --pdf "$tmp/bad.pdf"
check "print names the object and the reason" grep -q "^pressel-cli: $tmp/bad.kpt: page 4, barcode \"odd\": the text \"2026121\" cannot be encoded: Code 128 C needs an even number of digits" "$tmp/err"
check "print writes nothing" test ! -e "$tmp/bad.pdf"
check "render draws the rest" status 0 "$cli" render "$tmp/bad.kpt" "$tmp/bad.png" --page 4 --mode print
check "render names the object" grep -q "page 4, barcode \"odd\".*even number of digits (drawn without it)" "$tmp/err"

# In a batch the group whose barcode cannot be encoded goes to the failure log.
inv="$root/examples/invoice"
head -3 "$inv/invoice.txt" >"$tmp/data.txt"
printf 'NO\xd6\xd0||X||Y||1||2.00||2.00\r\n' >>"$tmp/data.txt"
head -2 "$inv/invoice.txt" >>"$tmp/data.txt"
check "batch finishes with failed groups" status 3 "$cli" batch "$inv/invoice.kpt" "$tmp/data.txt" --template "$inv/invoice.sft" --pdf "$tmp/batch.pdf" --log-dir "$tmp/logs"
check "batch names the record, the object and the reason" grep -q "record 4: page 1, barcode .*cannot be encoded in Code 128 B" "$tmp/err"
check "the reason is in the failure reasons log" bash -c "grep -qaP '^4-6\tpage 1, barcode .*cannot be encoded in Code 128 B' '$tmp'/logs/*_失败原因.txt"
check "the other group printed, the failed one did not" bash -c "pdfinfo '$tmp/batch.pdf' | grep -q '^Pages: *1\$'"

echo "$fails failed"
[ $fails -eq 0 ]
