#!/usr/bin/env bash
# pressel-cli list: tab-separated text files printed as lists into PDF files, read back with
# pdftotext and pdfinfo; bad input gives a clean printout or a clear message.
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0
fails=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; pass=$((pass + 1)); else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    [ $? -eq "$want" ]
}
text_has() { pdftotext -layout "$1" - | grep -q -- "$2"; }
pages_are() { [ "$(pdfinfo "$1" | sed -n 's/^Pages: *//p')" = "$2" ]; }

# The link editor's mapping list: UTF-8 text, headers in the first line.
printf '字段\t对象\t说明\nname\t姓名\t收件人\ncode\t条码1\t运单号\n' >"$tmp/map.txt"
check "a UTF-8 list prints" status 0 "$cli" list "$tmp/map.txt" --pdf "$tmp/map.pdf" --title "Form Reporter" --grid
check "one A4 page" pages_are "$tmp/map.pdf" 1
check "A4 sheet" bash -c "pdfinfo '$tmp/map.pdf' | grep -q '595.* x 842'"
check "headers printed" text_has "$tmp/map.pdf" "字段"
check "cells printed" text_has "$tmp/map.pdf" "运单号"
check "title and page name" text_has "$tmp/map.pdf" "Form Reporter - Page 1, Columns 1 - 3"
check "the creation line" text_has "$tmp/map.pdf" "Created "
check "the summary names the encoding" grep -q "(UTF-8 data)" "$tmp/err"

# The same list in GBK and GB18030 gives the same page text.
iconv -f UTF-8 -t GBK "$tmp/map.txt" >"$tmp/map-gbk.txt"
iconv -f UTF-8 -t GB18030 "$tmp/map.txt" >"$tmp/map-gb18030.txt"
printf '\xEF\xBB\xBF' | cat - "$tmp/map.txt" >"$tmp/map-bom.txt"
"$cli" list "$tmp/map.txt" --pdf "$tmp/a.pdf" --title T 2>/dev/null
for f in gbk gb18030 bom; do
    enc=auto; [ $f = gb18030 ] && enc=gb18030
    check "$f list prints" status 0 "$cli" list "$tmp/map-$f.txt" --pdf "$tmp/$f.pdf" --title T --data-encoding $enc
    check "$f list reads as the UTF-8 one" bash -c "diff <(pdftotext '$tmp/a.pdf' - | grep -v Created) <(pdftotext '$tmp/$f.pdf' - | grep -v Created)"
done

# 10,000 rows: every row on some page, page after page.
python3 - "$tmp/big.txt" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    f.write('编号\t名称\t数量\n')
    for i in range(10000):
        f.write(f'R{i:05d}\t物品{i}\t{i * 3}\n')
PY
check "10,000 rows print" status 0 "$cli" list "$tmp/big.txt" --pdf "$tmp/big.pdf"
check "the first and the last row" bash -c "pdftotext '$tmp/big.pdf' - | grep -q R00000 && pdftotext '$tmp/big.pdf' - | grep -q R09999"
check "every row once" bash -c "[ \$(pdftotext '$tmp/big.pdf' - | grep -c '^R[0-9]\{5\}\$') -eq 10000 ]"

# Columns wider than the page go onto pages of their own.
printf 'a\tb\tc\n1\t2\t3\n' >"$tmp/wide.txt"
check "columns wider than the page" status 0 "$cli" list "$tmp/wide.txt" --pdf "$tmp/wide.pdf" --widths 400,400,5000
check "a page for each column block" pages_are "$tmp/wide.pdf" 3
check "the too wide column is printed too" text_has "$tmp/wide.pdf" "Page 1, Columns 3 - 3"

# Rows with more texts than columns: printed without the extra texts, and said.
printf 'a\tb\n1\t2\textra\n3\n' >"$tmp/ragged.txt"
check "ragged rows print" status 0 "$cli" list "$tmp/ragged.txt" --pdf "$tmp/ragged.pdf"
check "the extra text is named" grep -q "ragged.txt:2: 3 texts, but the list has 2 columns" "$tmp/err"
check "and not printed" bash -c "! pdftotext '$tmp/ragged.pdf' - | grep -q extra"

# Empty lists, undecodable text, wrong usage.
: >"$tmp/empty.txt"
check "an empty file is refused" status 1 "$cli" list "$tmp/empty.txt" --pdf "$tmp/empty.pdf"
check "with a message" grep -q "empty.txt: the list has no rows; nothing was printed" "$tmp/err"
check "and no PDF" test ! -e "$tmp/empty.pdf"
printf 'only\theaders\n' >"$tmp/headers.txt"
check "headers without rows are refused" status 1 "$cli" list "$tmp/headers.txt" --pdf "$tmp/h.pdf"
printf 'a\n\xF0\x9F\x98\x80 smile\n' >"$tmp/emoji.txt"
check "a character GBK lacks is refused" status 1 "$cli" list "$tmp/emoji.txt" --pdf "$tmp/emoji.pdf"
check "naming line and character" grep -q "emoji.txt:2: the character \"😀\" (U+1F600) at byte 1 has no place in code page GBK" "$tmp/err"
printf 'a\n\x81\x20\n' >"$tmp/broken.txt"
check "bytes that are no GB18030 are refused" status 1 "$cli" list "$tmp/broken.txt" --pdf "$tmp/b.pdf" --data-encoding gb18030
check "naming the bytes" grep -q "broken.txt:2: the bytes .x81.x20 at byte 1 are not valid GB18030" "$tmp/err"
check "wrong encoding name" status 2 "$cli" list "$tmp/map.txt" --pdf "$tmp/x.pdf" --data-encoding latin9
check "wrong paper" status 2 "$cli" list "$tmp/map.txt" --pdf "$tmp/x.pdf" --paper b9
check "a missing file" status 1 "$cli" list "$tmp/none.txt" --pdf "$tmp/x.pdf"
check "help" status 0 "$cli" list --help

echo "$pass passed, $fails failed"
[ $fails -eq 0 ]
