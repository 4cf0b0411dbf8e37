#!/usr/bin/env bash
# pressel-cli convert to PDF, checked with qpdf and poppler when they are installed.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}

check "new form as PDF" status 0 "$cli" new "$tmp/new.pdf"
check "starts with the PDF header" bash -c "head -c8 '$tmp/new.pdf' | grep -q '%PDF-1.2'"
check "ends with the end marker" bash -c "tail -c5 '$tmp/new.pdf' | grep -q '%%EOF'"
check "example converts to PDF" status 0 "$cli" convert "$root/examples/waybill/waybill.kpt" "$tmp/w.pdf"
check "upper-case extension" status 0 "$cli" convert "$root/examples/waybill/waybill.kpt" "$tmp/W.PDF"
check "unwritable target fails" status 1 "$cli" convert "$root/examples/waybill/waybill.kpt" "$tmp/no/dir/x.pdf"
check "with the file message" grep -q "pressel-cli: Cannot create file $tmp/no/dir/x.pdf" "$tmp/err"
check "no temporary files left" bash -c "[ \$(ls -A '$tmp' | wc -l) -eq 5 ]"

if command -v qpdf >/dev/null; then
    check "qpdf finds no fault" status 0 qpdf --check "$tmp/w.pdf"
else
    echo "skipped: qpdf is not installed"
fi
if command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null; then
    check "poppler reads the page size" bash -c "pdfinfo '$tmp/w.pdf' | grep -q 'Page size: *651 x 360 pts'"
    check "poppler finds the phone number" bash -c "pdftotext '$tmp/w.pdf' - | grep -q 13800138000"
    check "poppler finds the Chinese name" bash -c "pdftotext '$tmp/w.pdf' - | grep -q '张三'"
    check "poppler finds the Chinese address" bash -c \
        "pdftotext '$tmp/w.pdf' - | grep -q '北京市海淀区中关村大街1号'"
    check "poppler renders silently" bash -c "[ -z \"\$(pdftoppm -r 20 '$tmp/w.pdf' '$tmp/r' 2>&1)\" ] && [ -s '$tmp/r-1.ppm' ]"
else
    echo "skipped: poppler-utils is not installed"
fi

echo "$(( $(grep -c '^ *check ' "$0") - fails )) checks, $fails failed"
[ $fails -eq 0 ]
