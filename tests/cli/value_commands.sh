#!/usr/bin/env bash
# pressel-cli eval and fill.
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0 fails=0
expect() { # description, expected stdout, expected status, command...
    local what=$1 want=$2 code=$3; shift 3
    local got
    got=$("$@" 2>"$tmp/err")
    local rc=$?
    if [ "$got" = "$want" ] && [ $rc -eq "$code" ]; then pass=$((pass + 1)); echo "ok: $what"
    else fails=$((fails + 1)); echo "FAILED: $what: got '$got' ($rc)"; fi
}
expect "arithmetic" "7" 0 "$cli" eval "1+2*3"
expect "fractions" "2.5" 0 "$cli" eval "10/4"
expect "fifteen digits" "0.333333333333333" 0 "$cli" eval "1/3"
expect "calculation error" "math error" 1 "$cli" eval "1/0"
expect "syntax error" "error 6" 1 "$cli" eval "2*(3"
expect "usage" "" 2 "$cli" eval
# -- ends the options: a leading dash is the expression's, and the words are joined.
expect "negative number after --" "-1" 0 "$cli" eval -- -7 MOD 3
expect "one quoted word after --" "-1" 0 "$cli" eval -- "-7 MOD 3"
expect "an option name after -- is text" "error 3" 1 "$cli" eval -- --help

# fill: a form with a computed total, filled from a data file.
"$cli" new "$tmp/base.kpt"
python3 - "$tmp/base.kpt" "$tmp/form.kpt" <<'PY'
import sys
t = open(sys.argv[1], 'rb').read().decode('ascii')
page = ("    object TKPField\r\n      FieldName = 'qty'\r\n      TabOrder = 0\r\n    end\r\n"
        "    object TKPField\r\n      FieldName = 'price'\r\n      TabOrder = 1\r\n    end\r\n"
        "    object TKPField\r\n      FieldName = 'total'\r\n      TabOrder = 2\r\n"
        "      Expression = '<qty>*<price>'\r\n    end\r\n")
t = t.replace("    PrinterOffsetY = 0\r\n  end\r\n", "    PrinterOffsetY = 0\r\n" + page + "  end\r\n")
open(sys.argv[2], 'wb').write(t.encode('ascii'))
PY
printf "qty=3\r\nprice='2.5'\r\n" >"$tmp/data.kpd"
expect "fill succeeds" "" 0 "$cli" fill "$tmp/form.kpt" "$tmp/data.kpd" "$tmp/out.kpd"
expect "total computed" "total='7.5'" 0 bash -c "grep -a '^total=' '$tmp/out.kpd' | tr -d '\\r'"
expect "missing data file" "" 1 "$cli" fill "$tmp/form.kpt" "$tmp/none.kpd" "$tmp/x.kpt"
echo "$pass passed, $fails failed"
[ $fails -eq 0 ]
