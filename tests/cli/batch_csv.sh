#!/usr/bin/env bash
# pressel-cli batch --csv (comma-separated data with a header row) and batch --check.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0 fails=0
check() {
    local what=$1; shift
    if "$@"; then pass=$((pass + 1)); echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; cat "$tmp/err" 2>/dev/null; fi
}
status() { local want=$1; shift; "$@" >"$tmp/out" 2>"$tmp/err"; [ $? -eq "$want" ]; }
form=$root/tests/cli/data/csv_form.kpt # texts Name (200x20), City (200x60, wrapped), Note (autosized), barcode Code

# Quoted items with commas, doubled quotes and a line break; the last line has no break.
printf 'Name,City,Note,Code\r\n"Li, Wei",Beijing,"line one\r\nline two",A1\r\nZhang,Shanghai,"a ""quoted"" note",B2' >"$tmp/a.csv"
check "CSV with a header row into a PDF" status 0 "$cli" batch "$form" "$tmp/a.csv" --csv --pdf "$tmp/a.pdf" --log-dir "$tmp/logs"
check "two records printed" grep -q "groups printed: 2, groups rejected: 0" "$tmp/err"
check "items are associated by the column names" bash -c "pdftotext '$tmp/a.pdf' - | grep -q 'Li, Wei' && pdftotext '$tmp/a.pdf' - | grep -q 'a \"quoted\" note'"
check "the line break inside quotes prints two lines" bash -c "pdftotext -layout '$tmp/a.pdf' - | grep -q '^ *line two'"
check "the success log keeps the records as read" bash -c "printf '\"Li, Wei\",Beijing,\"line one\r\nline two\",A1\r\nZhang,Shanghai,\"a \"\"quoted\"\" note\",B2\r\n' | cmp - '$tmp'/logs/*_成功.txt"

printf 'RecordsPerPage = 1\r\nSplitType = stCsv\r\n' >"$tmp/h.sft"
check "split with a CSV template" status 0 "$cli" split "$tmp/a.csv" --template "$tmp/h.sft"
check "... one record a line, no header" bash -c "printf 'Li, Wei\tBeijing\tline one\\\\nline two\tA1\nZhang\tShanghai\ta \"quoted\" note\tB2\n' | cmp - '$tmp/out'"

# GBK and UTF-8 with a byte-order mark, semicolons and tabs.
printf 'Name;City\r\n华北纸业;"北京;朝阳"\r\n' | iconv -f utf-8 -t gbk >"$tmp/gbk.csv"
check "GBK data with semicolons" status 0 "$cli" batch "$form" "$tmp/gbk.csv" --csv --delimiter ';' --pdf "$tmp/gbk.pdf" --log-dir "$tmp/l2"
check "GBK items printed" bash -c "pdftotext '$tmp/gbk.pdf' - | grep -q '北京;朝阳'"
check "read as GBK" grep -q "data read as GBK" "$tmp/err"
printf '\xef\xbb\xbfName\tCity\n西部\t上海\n' >"$tmp/utf8.csv"
check "UTF-8 with a byte-order mark and tabs" status 0 "$cli" batch "$form" "$tmp/utf8.csv" --csv --delimiter tab --pdf "$tmp/utf8.pdf" --log-dir "$tmp/l3"
check "the first column is found behind the mark" bash -c "pdftotext '$tmp/utf8.pdf' - | grep -q '西部'"

# Without a header row the template associates; the first line is a record.
printf 'RecordsPerPage = 1\r\nSplitType = stCsv\r\nCsvSeparator = ,\r\nCsvHeader = 0\r\n\r\nObjectIndex = Name=1\r\n' >"$tmp/t.sft"
printf 'x,first\ny,second\n' >"$tmp/nh.csv"
check "a CSV split template without a header row" status 0 "$cli" batch "$form" "$tmp/nh.csv" --template "$tmp/t.sft" --pdf "$tmp/nh.pdf" --log-dir "$tmp/l4"
check "both lines are records" bash -c "pdftotext '$tmp/nh.pdf' - | grep -q rst && pdftotext '$tmp/nh.pdf' - | grep -q second"
check "--no-header without associations is refused" status 1 "$cli" batch "$form" "$tmp/nh.csv" --csv --no-header --dry-run --log-dir "$tmp/l5"

# Bad records go to the failure log (a quote that never closes takes the rest of the file), which starts with the header row and is data again.
printf 'Name,Code\r\nok,A1\r\nbad\r\n"open,A2\r\nfine,B3\r\n' >"$tmp/bad.csv"
check "rejected records: exit status 3" status 3 "$cli" batch "$form" "$tmp/bad.csv" --csv --dry-run --log-dir "$tmp/l6"
check "the failure log keeps the header" bash -c "printf 'Name,Code\r\nbad\r\n\"open,A2\r\nfine,B3\r\n' | cmp - '$tmp'/l6/*_失败.txt"
cp "$tmp"/l6/*_失败.txt "$tmp/again.csv"
check "the failure log fed back" status 3 "$cli" batch "$form" "$tmp/again.csv" --csv --dry-run --log-dir "$tmp/l7"
check "the same records fail again" grep -q "groups filled: 0, groups rejected: 2" "$tmp/err"

# The check: one line per problem, nothing printed, no log.
long=$(printf 'one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty')
printf 'Name,City,Note,Code\nWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW,x,y,A1\nok,"%s",y,A1\nok,x,a long long long long long note that runs into the frame,A1\nok,x,y,A#1\nok,x,y\nok,x,y,A1\nok,"x,y,A1\n' "$long" >"$tmp/check.csv"
check "check: exit status 3 when something is found" status 3 "$cli" batch "$form" "$tmp/check.csv" --csv --check --log-dir "$tmp/l8"
cat >"$tmp/want" <<'W'
1	Name	the text does not fit its box (width): it needs 476 x 16 pixels in 1 line, the box is 200 x 20
2	City	the text does not fit its box (height): it needs 191 x 80 pixels in 5 lines, the box is 200 x 60
3	Note	the autosized text grows to 336 x 16 pixels and runs into TKPFrame 4
4	Code	the barcode cannot encode "A#1": Error 324: Invalid character in data (alphanumerics, space and "-.$/+%" only)
5	-	the group cannot be cut: a record has 3 items, the header row has 4
7	-	the group cannot be cut: a quoted item is not closed
W
check "check: one line per problem" diff "$tmp/want" "$tmp/out"
check "check: the summary" grep -q "groups checked: 7, problems: 6" "$tmp/err"
check "check: no log written" test ! -e "$tmp/l8"
check "check: exit status 0 when all is well" status 0 "$cli" batch "$form" "$tmp/a.csv" --csv --check
check "check: the range" status 0 "$cli" batch "$form" "$tmp/check.csv" --csv --check --start 6 --stop 6
check "check with a split template" status 0 "$cli" batch "$form" "$tmp/nh.csv" --template "$tmp/t.sft" --check

check "--delimiter needs --csv" status 2 "$cli" batch "$form" "$tmp/a.csv" --template "$tmp/t.sft" --delimiter ';' --dry-run
check "--check prints nothing" status 2 "$cli" batch "$form" "$tmp/a.csv" --csv --check --pdf "$tmp/x.pdf"
check "an unknown delimiter" status 2 "$cli" batch "$form" "$tmp/a.csv" --csv --delimiter '||' --check
check "a missing data file" status 1 "$cli" batch "$form" "$tmp/none.csv" --csv --check
check "... named in the message" grep -q "none.csv" "$tmp/err"

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
