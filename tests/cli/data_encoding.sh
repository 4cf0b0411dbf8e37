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

# A NUL byte never ends the data: the 24 waybills with the sixth line a NUL print 23, the
# record with the NUL goes to the failure log with the reason.
python3 - "$way/waybill.txt" "$tmp" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
gbk = list(lines)
nul = list(lines); nul[5] = b'\0'
open(sys.argv[2] + '/nul.txt', 'wb').write(b'\r\n'.join(nul) + b'\r\n')
# Mixed: the file in UTF-8 with records 3 and 7 left in GBK.
mixed = [l.decode('gbk').encode() for l in lines]; mixed[2] = lines[2]; mixed[6] = lines[6]
open(sys.argv[2] + '/mixed.txt', 'wb').write(b'\r\n'.join(mixed) + b'\r\n')
# Broken GBK: record 4 ends in a cut-off lead byte, record 9 holds an invalid pair.
broken = list(lines); broken[3] = broken[3][:-1] + b'\xd6'; broken[8] = broken[8][:20] + b'\x81\x20' + broken[8][22:]
open(sys.argv[2] + '/broken.txt', 'wb').write(b'\r\n'.join(broken) + b'\r\n')
# GB18030 with a four-byte character (CJK extension B) as the first name of record 5.
gb = [l.decode('gbk').encode('gb18030') for l in lines]; gb[4] = '𠀀'.encode('gb18030') + gb[4][4:]
open(sys.argv[2] + '/gb4.txt', 'wb').write(b'\r\n'.join(gb) + b'\r\n')
PY
logs() { ls "$tmp/$1"/*"$2".txt; }
check "a NUL line: the run finishes with failures" status 3 "$cli" batch "$way/waybill.kpt" "$tmp/nul.txt" --template "$way/waybill.sft" --pdf "$tmp/nul.pdf" --log-dir "$tmp/nul"
check "  23 printed, 1 failed" grep -q "groups printed: 23, groups rejected: 0, groups failed: 1" "$tmp/err"
check "  the message names the record once" bash -c "grep -q 'record 6: holds a NUL byte' '$tmp/err' && ! grep -q 'record 6: record' '$tmp/err'"
check "  23 pages" bash -c "pdfinfo '$tmp/nul.pdf' | grep -q '^Pages: *23\$'"
check "  the success log holds the other 23" bash -c "test \$(grep -c . '$(logs nul _成功)') -eq 23"
check "  the failure log holds the NUL line" cmp -s "$(logs nul _失败)" <(printf '\0\r\n')
check "  with the reason" grep -qP '^6\trecord 6: holds a NUL byte at byte 1' "$(logs nul _失败原因)"
check "  split shows the same" bash -c "'$cli' split '$tmp/nul.txt' --template '$way/waybill.sft' 2>/dev/null | sed -n 6p | grep -qx REJECTED"

# UTF-16 with its byte-order mark reads as the GBK file; without one it is refused.
iconv -f GBK -t UTF-16 "$way/waybill.txt" >"$tmp/u16.txt"
(printf '\xFE\xFF'; iconv -f GBK -t UTF-16BE "$way/waybill.txt") >"$tmp/u16be.txt"
iconv -f GBK -t UTF-16LE "$way/waybill.txt" >"$tmp/u16le-nobom.txt"
"$cli" split "$way/waybill.txt" --template "$way/waybill.sft" >"$tmp/waybill.split"
"$cli" batch "$way/waybill.kpt" "$way/waybill.txt" --template "$way/waybill.sft" --pdf "$tmp/all.pdf" --log-dir "$tmp/all" 2>/dev/null
pdftotext "$tmp/all.pdf" "$tmp/all.txt"
for f in u16 u16be; do
    check "$f with its mark splits as GBK" bash -c "'$cli' split '$tmp/$f.txt' --template '$way/waybill.sft' | cmp -s - '$tmp/waybill.split'"
    check "$f with its mark prints all 24" status 0 "$cli" batch "$way/waybill.kpt" "$tmp/$f.txt" --template "$way/waybill.sft" --pdf "$tmp/$f.pdf" --log-dir "$tmp/$f"
    check "$f pages read as the GBK pages" bash -c "pdftotext '$tmp/$f.pdf' - | cmp -s - '$tmp/all.txt'"
done
for cmd in split batch; do
    args=(split "$tmp/u16le-nobom.txt" --template "$way/waybill.sft")
    [ $cmd = batch ] && args=(batch "$way/waybill.kpt" "$tmp/u16le-nobom.txt" --template "$way/waybill.sft" --dry-run --log-dir "$tmp/u16n")
    check "UTF-16 without its mark: $cmd refuses" status 1 "$cli" "${args[@]}"
    check "  saying what it is and what to do" grep -q "^pressel-cli: Cannot read file $tmp/u16le-nobom.txt: it looks like UTF-16 text without a byte-order mark; save it as UTF-8" "$tmp/err"
    check "  and logs nothing" test ! -e "$tmp/u16n"
done

# A file mixing UTF-8 and GBK records is read record by record, and says so.
check "mixed UTF-8 and GBK: every record prints" status 0 "$cli" batch "$way/waybill.kpt" "$tmp/mixed.txt" --template "$way/waybill.sft" --pdf "$tmp/mixed.pdf" --log-dir "$tmp/mixed"
check "  said on stderr with the counts" grep -q "^pressel-cli: $tmp/mixed.txt mixes encodings: of its 24 records, 22 are UTF-8 and 2 GBK; each record is read in its own encoding" "$tmp/err"
check "  the GBK records print as text, not mojibake" bash -c "pdftotext '$tmp/mixed.pdf' - | grep -q '王五' && pdftotext '$tmp/mixed.pdf' - | grep -q '钱七'"
check "  as the GBK file's pages" bash -c "pdftotext '$tmp/mixed.pdf' - | cmp -s - '$tmp/all.txt'"
check "  split says so too" bash -c "'$cli' split '$tmp/mixed.txt' --template '$way/waybill.sft' 2>&1 >/dev/null | grep -q 'mixes encodings'"

# Records invalid in their encoding fail with the reason; the others print.
check "broken GBK: the run finishes with failures" status 3 "$cli" batch "$way/waybill.kpt" "$tmp/broken.txt" --template "$way/waybill.sft" --pdf "$tmp/broken.pdf" --log-dir "$tmp/broken"
check "  22 printed, 2 failed" grep -q "groups printed: 22, groups rejected: 0, groups failed: 2" "$tmp/err"
check "  a cut-off lead byte" grep -qP '^4\trecord 4: the bytes \\xD6 at byte [0-9]+ are not valid GBK' "$(logs broken _失败原因)"
check "  an invalid pair" grep -qP '^9\trecord 9: the bytes \\x81\\x20 at byte 21 are not valid GBK' "$(logs broken _失败原因)"

# GB18030's four-byte characters are found and read as such: in a GBK document the record
# fails for the character GBK lacks; in a UTF-8 document it prints.
check "GB18030 four-byte character, auto: the record fails" status 3 "$cli" batch "$way/waybill.kpt" "$tmp/gb4.txt" --template "$way/waybill.sft" --dry-run --log-dir "$tmp/gb4"
check "  for the character, not as broken bytes" grep -q 'record 5: the character "𠀀" (U+20000) at byte 1 has no place in code page GBK' "$tmp/err"
check "  the data read as GB18030" grep -q "data read as GB18030" "$tmp/err"
check "  in a UTF-8 document it is the character" bash -c "PRESSEL_CODEPAGE=65001 '$cli' split '$tmp/gb4.txt' --template '$way/waybill.sft' | sed -n 5p | grep -q '^𠀀'"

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
