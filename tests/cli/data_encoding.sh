#!/usr/bin/env bash
# Data files in GBK, GB18030 and UTF-8 (with and without byte-order mark): the same records
# give the same split items and the same printed pages; a record with a character GBK lacks
# goes to the failure log with its reason, kept as read.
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
status() { local want=$1; shift; "$@" >"$tmp/out" 2>"$tmp/err"; [ $? -eq "$want" ]; }
inv=$root/examples/invoice
way=$root/examples/waybill

# The invoice records (separator template) and the waybill records (fixed byte positions).
for ex in invoice waybill; do
    src=$root/examples/$ex/$ex.txt
    head -c 2000000 "$src" | python3 -c "
import sys
lines = sys.stdin.buffer.read().split(b'\r\n')[:9]
sys.stdout.buffer.write(b'\r\n'.join(lines) + b'\r\n')" >"$tmp/$ex-gbk.txt"
    iconv -f GBK -t UTF-8 "$tmp/$ex-gbk.txt" >"$tmp/$ex-utf8.txt"
    iconv -f GBK -t GB18030 "$tmp/$ex-gbk.txt" >"$tmp/$ex-gb18030.txt"
    printf '\xEF\xBB\xBF' | cat - "$tmp/$ex-utf8.txt" >"$tmp/$ex-bom.txt"
    "$cli" split "$tmp/$ex-gbk.txt" --template "$root/examples/$ex/$ex.sft" >"$tmp/$ex-gbk.split"
    for enc in utf8 bom gb18030; do
        opt=(); [ $enc = gb18030 ] && opt=(--data-encoding gb18030)
        check "$ex: $enc split items as GBK's" bash -c "'$cli' split '$tmp/$ex-$enc.txt' --template '$root/examples/$ex/$ex.sft' ${opt[*]} | cmp -s - '$tmp/$ex-gbk.split'"
    done
done
grep -q REJECTED "$tmp/waybill-gbk.split" && echo "note: the waybill sample has rejected groups"
check "the split items are the records' texts" grep -q "西部印务中心" "$tmp/invoice-gbk.split"

# Printed pages: the same text in every encoding.
for enc in gbk utf8 bom gb18030; do
    opt=(); [ $enc = gb18030 ] && opt=(--data-encoding gb18030)
    check "waybill in $enc prints" status 0 "$cli" batch "$way/waybill.kpt" "$tmp/waybill-$enc.txt" --template "$way/waybill.sft" --pdf "$tmp/w-$enc.pdf" --log-dir "$tmp/logs-$enc" "${opt[@]}"
    pdftotext "$tmp/w-$enc.pdf" "$tmp/w-$enc.txt"
done
check "the summary names the encoding" grep -q "data read as GB18030" "$tmp/err"
for enc in utf8 bom gb18030; do
    check "$enc pages read as the GBK pages" cmp -s "$tmp/w-gbk.txt" "$tmp/w-$enc.txt"
    check "$enc success log keeps the records as read" cmp -s "$tmp/waybill-$enc.txt" "$(ls "$tmp"/logs-$enc/*_成功.txt)"
done

# A UTF-8 record with a character GBK lacks (CJK extension B): its group fails with the
# reason; the other records print.
python3 - "$tmp/invoice-utf8.txt" "$tmp/ext.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
lines[4] = lines[4].replace('西'.encode(), '𠀀'.encode(), 1) if '西'.encode() in lines[4] else lines[4] + '𠀀'.encode()
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
PY
check "a record GBK cannot hold fails its group" status 3 "$cli" batch "$inv/invoice.kpt" "$tmp/ext.txt" --template "$inv/invoice.sft" --pdf "$tmp/ext.pdf" --log-dir "$tmp/ext"
check "said on stderr with record and character" grep -q "record 5: the character \"𠀀\" (U+20000) at byte [0-9]* has no place in code page GBK" "$tmp/err"
check "the reason beside the failure log" grep -qP '^4-6\trecord 5: the character' "$tmp"/ext/*_失败原因.txt
check "the failure log keeps the UTF-8 records as read" bash -c "sed -n 4,6p '$tmp/ext.txt' | cmp -s - '$tmp'/ext/*_失败.txt"
check "the other groups printed" bash -c "pdfinfo '$tmp/ext.pdf' | grep -q '^Pages: *2\$'"
check "no question mark stands in for it" bash -c "! pdftotext '$tmp/ext.pdf' - | grep -q '?'"
check "a reprint from the failure log reads what the first run read" status 3 "$cli" batch "$inv/invoice.kpt" "$(ls "$tmp"/ext/*_失败.txt)" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/re"
check "and fails for the same reason" grep -q "record 2: the character \"𠀀\"" "$tmp/err"
check "unknown encoding is wrong usage" status 2 "$cli" batch "$inv/invoice.kpt" "$tmp/ext.txt" --template "$inv/invoice.sft" --dry-run --data-encoding latin1

# Split templates and field data files saved in UTF-8 read as the GBK ones.
iconv -f GBK -t UTF-8 "$inv/invoice.sft" >"$tmp/invoice-utf8.sft"
check "a UTF-8 template cuts as the GBK one" bash -c "'$cli' split '$tmp/invoice-gbk.txt' --template '$tmp/invoice-utf8.sft' | cmp -s - '$tmp/invoice-gbk.split'"
printf "姓名='张三'\r\n" >"$tmp/utf8.kpd"
"$cli" new "$tmp/form.kpt" 2>/dev/null
check "UTF-8 field data fills a form" status 0 "$cli" fill "$tmp/form.kpt" "$tmp/utf8.kpd" "$tmp/filled.kpt"
printf "a='王\xF0\xA0\x80\x80'\r\n" >"$tmp/ext.kpd"
check "field data with a character GBK lacks is refused" status 1 "$cli" fill "$tmp/form.kpt" "$tmp/ext.kpd" "$tmp/filled2.kpt"
check "naming file, line and character" grep -q "ext.kpd:1: the character \"𠀀\" (U+20000)" "$tmp/err"

echo "$pass passed, $fails failed"
[ $fails -eq 0 ]
