#!/usr/bin/env bash
# A hand-written text form with a typo: every command that reads a form tells
# FILE:LINE: of what it skipped on stderr and goes on; --strict makes that an error.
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
warned() { grep -qxF "$tmp/typo.kpt:$lfet: unknown property 'Lfet' of TKPText, skipped" "$tmp/err" &&
           grep -qxF "$tmp/typo.kpt:$((lfet + 1)): unknown value 'kpMiddle' for property 'Alignment' of TKPText, skipped" "$tmp/err"; }

"$cli" new "$tmp/new.kpt"
# The new form with one text that has a misspelt property and an unknown alignment.
python3 - "$tmp/new.kpt" "$tmp/typo.kpt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')
at = lines.index(b'  object TKPPage')
text = [b'    object TKPText', b"      Text = 'Total'", b'      Lfet = 120',
        b'      Alignment = kpMiddle', b'    end']
lines[at:at] = [b'  object TKPPage', b"    PageName = 'Hand'", b'    PrinterOffsetX = 0',
                b'    PrinterOffsetY = 0'] + text + [b'  end']
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines))
PY
lfet=$(grep -n 'Lfet' "$tmp/typo.kpt" | cut -d: -f1)
check "the typo is far down the file" test "$lfet" -gt 100

check "convert reads on" status 0 "$cli" convert "$tmp/typo.kpt" "$tmp/out.kpb"
check "convert warns with file and line" warned
check "and writes the form" test -s "$tmp/out.kpb"
check "the written form has the text" bash -c "'$cli' info '$tmp/out.kpb' | grep -q \"Text = 'Total'\""
check "the written form reads without warnings" status 0 "$cli" info "$tmp/out.kpb" --strict
check "  and prints none" test ! -s "$tmp/err"
check "convert --strict fails" status 1 "$cli" convert "$tmp/typo.kpt" "$tmp/strict.kpb" --strict
check "  still lists the warnings" warned
check "  says why" grep -qF "pressel-cli: $tmp/typo.kpt: 2 items skipped while reading; --strict makes that an error" "$tmp/err"
check "  writes nothing" test ! -e "$tmp/strict.kpb"
check "info warns" status 0 "$cli" info "$tmp/typo.kpt"
check "  on stderr only" bash -c "! grep -q Lfet '$tmp/out'"
check "  with the lines" warned
check "info --json --strict fails" status 1 "$cli" info "$tmp/typo.kpt" --json --strict
check "  prints no tree" test ! -s "$tmp/out"
printf 'Field1=x\r\n' >"$tmp/d.kpd"
check "fill warns" status 0 "$cli" fill "$tmp/typo.kpt" "$tmp/d.kpd" "$tmp/filled.kpt"
check "  with the lines" warned
check "fill --strict fails" status 1 "$cli" fill "$tmp/typo.kpt" "$tmp/d.kpd" "$tmp/f2.kpt" --strict
check "  writes nothing" test ! -e "$tmp/f2.kpt"
check "render warns" status 0 "$cli" render "$tmp/typo.kpt" "$tmp/p.png"
check "  with the lines" warned
check "render --strict fails" status 1 "$cli" render "$tmp/typo.kpt" "$tmp/p2.png" --strict
check "  writes nothing" test ! -e "$tmp/p2.png"
check "print warns" status 0 "$cli" print "$tmp/typo.kpt" --pdf "$tmp/p.pdf"
check "  with the lines" warned
check "print --strict fails" status 1 "$cli" print "$tmp/typo.kpt" --pdf "$tmp/p2.pdf" --strict
check "  writes nothing" test ! -e "$tmp/p2.pdf"
printf 'abc\r\n' >"$tmp/data.txt"
printf '[Split]\r\nMode=Separator\r\nSeparator=,\r\n' >"$tmp/t.sft"
check "batch --strict fails before any record" status 1 "$cli" batch "$tmp/typo.kpt" "$tmp/data.txt" --template "$tmp/t.sft" --dry-run --log-dir "$tmp/logs" --strict
check "  with the lines" warned
check "  and leaves no logs" test ! -e "$tmp/logs"
check "binary forms warn without a line" bash -c "'$cli' convert '$tmp/typo.kpt' '$tmp/typo.kpb' 2>/dev/null; python3 - '$tmp/typo.kpb' <<'PY'
import sys
p = sys.argv[1]
d = open(p, 'rb').read()
# Rename the text's Text property into an unknown one of the same length.
i = d.index(b'\x04Text\x06\x05Total')
open(p, 'wb').write(d[:i] + b'\x04Txet' + d[i + 5:])
PY
'$cli' info '$tmp/typo.kpb' 2>&1 >/dev/null | grep -qxF \"$tmp/typo.kpb: unknown property 'Txet' of TKPText, skipped\""
check "strict is known to every reading command's help" bash -c "for c in convert info fill render print batch; do '$cli' \$c --help | grep -q -- --strict || exit 1; done"

echo "$(( $(grep -c '^check ' "$0") - fails )) passed, $fails failed"
[ $fails -eq 0 ]
