#!/usr/bin/env bash
# pressel-cli new, convert and info, as a script would use them.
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

check "new writes a text form" status 0 "$cli" new "$tmp/a.kpt"
check "new text form starts with the form" grep -q "^object TKPForm" "$tmp/a.kpt"
check "text to binary" status 0 "$cli" convert "$tmp/a.kpt" "$tmp/a.kpb"
check "binary starts with the signature" bash -c "head -c4 '$tmp/a.kpb' | grep -q TPF0"
check "binary back to text is identical" status 0 "$cli" convert "$tmp/a.kpb" "$tmp/b.kpt"
check "round trip" cmp -s "$tmp/a.kpt" "$tmp/b.kpt"
check "unknown save extension writes binary" status 0 "$cli" convert "$tmp/a.kpt" "$tmp/c.dat"
check "binary under another name" cmp -s "$tmp/a.kpb" "$tmp/c.dat"
check "example converts" status 0 "$cli" convert "$root/examples/waybill/waybill.kpt" "$tmp/w.kpb"
check "info json parses" bash -c "'$cli' info '$tmp/w.kpb' --json | python3 -c 'import json,sys; d=json.load(sys.stdin); assert d[\"class\"]==\"TKPForm\"; p=d[\"children\"][7]; assert p[\"props\"][\"PaperSize\"]==\"kpCustomPaper\"; assert any(c[\"props\"].get(\"Text\")==\"张三\" for c in p[\"children\"])'"
check "info measures autosized texts with real fonts" bash -c "'$cli' info '$root/examples/invoice/invoice.kpt' --json | python3 -c 'import json,sys; d=json.load(sys.stdin); t=[c for c in d[\"children\"][7][\"children\"] if c[\"props\"].get(\"Text\")==\"客户:\"][0][\"props\"]; assert t[\"Autosize\"] and 25 < t[\"Width\"] < 60 and t[\"Height\"] > 10, t'"
check "info text shows UTF-8 strings" bash -c "'$cli' info '$tmp/w.kpb' | grep -q \"Text = '张三'\""
check "missing file fails with the message" status 1 "$cli" info "$tmp/none.kpt"
check "message names the file" grep -q "pressel-cli: Cannot open file $tmp/none.kpt" "$tmp/err"
check "unknown load extension fails" status 1 "$cli" info "$tmp/a.abc"
check "xml is refused" status 1 "$cli" convert "$tmp/a.kpt" "$tmp/a.kpx"
check "xml message" grep -q "XML not enabled" "$tmp/err"
check "jpg is refused" status 1 "$cli" convert "$tmp/a.kpt" "$tmp/a.jpg"
check "jpg message" grep -q "JPG not enabled" "$tmp/err"
check "nothing written for jpg" test ! -e "$tmp/a.jpg"
printf 'object TKPForm\r\n  FormName = ?\r\nend\r\n' >"$tmp/bad.kpt"
check "malformed text fails" status 1 "$cli" info "$tmp/bad.kpt"
check "with its line" grep -q "Invalid property value on line 2" "$tmp/err"
cp "$tmp/a.kpb" "$tmp/keep.kpb"
check "unwritable target fails" status 1 "$cli" convert "$tmp/a.kpt" "$tmp/no/such/dir/x.kpb"
check "wrong usage exits 2" status 2 "$cli" convert "$tmp/a.kpt"
check "unknown option exits 2" status 2 "$cli" info "$tmp/a.kpt" --bogus
check "help exits 0" status 0 "$cli" info --help
# -- ends the options: files whose names start with dashes.
check "output named -x.pdf" bash -c "cd '$tmp' && '$cli' convert a.kpt -- -x.pdf && head -c5 -- -x.pdf | grep -q '%PDF-'"
check "output named --y.kpt after --" bash -c "cd '$tmp' && '$cli' convert -- a.kpt --y.kpt && cmp -s -- a.kpt --y.kpt"
check "options still count before --" status 2 "$cli" convert "$tmp/a.kpt" --bogus -- "$tmp/z.kpt"

echo "$(( $(grep -c '^check ' "$0") - fails )) passed, $fails failed"
[ $fails -eq 0 ]
