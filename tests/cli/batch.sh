#!/usr/bin/env bash
# pressel-cli split and batch on the example jobs.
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

# Every record of the range is in exactly one log, with its bytes unchanged.
logs_cover() { # data file, log dir, first record, last record
    python3 - "$@" <<'PY'
import glob, sys
data, logdir, first, last = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
lines = open(data, 'rb').read().split(b'\r\n')[:-1]
ok = glob.glob(logdir + '/*_成功.txt'); bad = glob.glob(logdir + '/*_失败.txt')
assert len(ok) == 1 and len(bad) == 1, (ok, bad)
got = open(ok[0], 'rb').read().split(b'\r\n')[:-1] + open(bad[0], 'rb').read().split(b'\r\n')[:-1]
want = lines[first - 1:last]
assert sorted(got) == sorted(want), (len(got), len(want))
PY
}

check "split cuts the invoice records" status 0 "$cli" split "$inv/invoice.txt" --template "$inv/invoice.sft"
check "ten groups of twenty items" python3 -c "
import sys; rows=open('$tmp/out', encoding='utf-8').read().splitlines()
assert len(rows)==10 and all(len(r.split('\t'))==20 for r in rows), rows[:1]
assert rows[1].split('\t')[1]=='西部印务中心'"
check "split cuts the GBK waybill by bytes" bash -c "'$cli' split '$way/waybill.txt' --template '$way/waybill.sft' | head -1 | cut -f3 | grep -q '^北京市朝阳区建国路88号 *\$'"

check "dry run of the waybill" status 0 "$cli" batch "$way/waybill.kpt" "$way/waybill.txt" --template "$way/waybill.sft" --dry-run --log-dir "$tmp/dry"
check "summary names the groups" grep -q "groups filled: 24, groups rejected: 0" "$tmp/err"
check "every record logged once, bytes unchanged" logs_cover "$way/waybill.txt" "$tmp/dry" 1 24

check "invoice into one PDF" status 0 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$tmp/inv.pdf" --log-dir "$tmp/pdf" --start 4 --stop 7
check "summary names the output" grep -q "output: $tmp/inv.pdf" "$tmp/err"
check "two pages: records 4-6 and 7-9" bash -c "pdfinfo '$tmp/inv.pdf' | grep -q '^Pages: *2\$'"
check "record 4's customer printed" bash -c "pdftotext '$tmp/inv.pdf' - | grep -q 西部印务中心"
check "the barcode text printed" bash -c "pdftotext '$tmp/inv.pdf' - | grep -q NO20261219"
check "logs cover records 4 to 9" logs_cover "$inv/invoice.txt" "$tmp/pdf" 4 9

# A malformed record goes to the failure log and the run goes on.
python3 - "$inv/invoice.txt" "$tmp/broken.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
lines[4] = b'NO-BROKEN||only two items'
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines[:9]) + b'\r\n')
PY
check "a rejected group does not stop the run; the exit status tells" status 3 "$cli" batch "$inv/invoice.kpt" "$tmp/broken.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/rej"
check "summary counts the rejected group" grep -q "groups rejected: 1" "$tmp/err"
check "rejected records are in the failure log" bash -c "grep -q 'NO-BROKEN' '$tmp'/rej/*_失败.txt && ! grep -q 'NO-BROKEN' '$tmp'/rej/*_成功.txt"
check "every record logged once" logs_cover "$tmp/broken.txt" "$tmp/rej" 1 9
check "the reason is beside the failure log" bash -c "grep -qP '^4-6\tthe group has [0-9]+ items, the template asks for [0-9]+\r\$' '$tmp'/rej/*_失败原因.txt"
check "the summary names the reasons file" grep -q "failure reasons: $tmp/rej/.*_失败原因.txt" "$tmp/err"
check "the failure log stays a data file of the records alone" bash -c "[ \$(cat '$tmp'/rej/*_失败.txt | wc -l) -eq 3 ]"

# A printer that fails: the group is a failure, and the run says where it stopped.
check "printing failure ends the run" status 1 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --printer "No-Such-Queue-$$" --log-dir "$tmp/fail" --start 4
check "with the print error" grep -q "Error printing page" "$tmp/err"
check "and the record to start again at" grep -q "start again there with --start 4" "$tmp/err"
check "the group is in the failure log only" bash -c "[ \$(cat '$tmp'/fail/*_成功.txt | wc -c) -eq 0 ] && [ \$(grep -c NO2026 '$tmp'/fail/*_失败.txt) -eq 3 ]"
check "with the print error as its reason" bash -c "grep -qP '^4-6\t.*Error printing page' '$tmp'/fail/*_失败原因.txt"

: >"$tmp/empty.txt"
check "no data lines" status 1 "$cli" batch "$inv/invoice.kpt" "$tmp/empty.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/e"
check "says the source is empty" grep -q "源文件为空!" "$tmp/err"
check "start beyond the data" status 1 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --dry-run --start 31 --log-dir "$tmp/e"
check "says the record is out of range" grep -q "记录超出了文件范围!" "$tmp/err"
printf 'RecordsPerPage = x\r\n' >"$tmp/bad.sft"
check "a template number that is no number" status 1 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$tmp/bad.sft" --dry-run --log-dir "$tmp/e"
check "gives the conversion error" grep -q "'x' is not a valid integer value" "$tmp/err"
# The waybill's page is the scan of the pre-printed slip: a run prints it only when asked.
pages_with_image() { pdfimages -list "$1" | awk 'NR > 2 && $3 == "image" { print $1 }' | sort -u | wc -l; }
check "waybill onto the slips" status 0 "$cli" batch "$way/waybill.kpt" "$way/waybill.txt" --template "$way/waybill.sft" --pdf "$tmp/slips.pdf" --log-dir "$tmp/slips" --stop 2
check "no scan in it" test "$(pages_with_image "$tmp/slips.pdf")" -eq 0
check "waybill on plain paper" status 0 "$cli" batch "$way/waybill.kpt" "$way/waybill.txt" --template "$way/waybill.sft" --pdf "$tmp/plain.pdf" --log-dir "$tmp/plain" --stop 2 --background
check "two pages" bash -c "pdfinfo '$tmp/plain.pdf' | grep -q '^Pages: *2\$'"
check "the scan on each page" test "$(pages_with_image "$tmp/plain.pdf")" -eq 2
check "the records' text on it" bash -c "pdftotext '$tmp/plain.pdf' - | grep -q 北京市朝阳区建国路88号"
check "help tells of --background" bash -c "'$cli' batch --help | grep -q -- --background"
check "one output mode only" status 2 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --dry-run --pdf "$tmp/x.pdf"

echo "$pass passed, $fails failed"
[ $fails -eq 0 ]
