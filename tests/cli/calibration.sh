#!/usr/bin/env bash
# Printer calibration through pressel-cli: marks of a printed form move by the set offset
# and scale about the sheet's corner, an uncalibrated print is unchanged, --measured cancels
# a known error, the form file is never touched, and a damaged calibration file is told
# before anything is printed uncalibrated.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export PRESSEL_HOME=$tmp/home
pass=0 fails=0
check() {
    local what=$1; shift
    if "$@"; then pass=$((pass + 1)); echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; fi
}
status() { local want=$1; shift; "$@" >"$tmp/out" 2>"$tmp/err"; [ $? -eq "$want" ]; }
measure() { python3 "$root/tests/cli/calibration_check.py" "$@"; }

# A form with words at known places on A4.
"$cli" new "$tmp/base.kpt"
python3 - "$tmp/base.kpt" "$tmp/marks.kpt" <<'PY'
import sys
base = open(sys.argv[1], 'rb').read().decode('ascii')
head = base[:base.index('  object TKPPage')]
objs = ''
for i, (x, y) in enumerate([(96, 96), (301, 517), (600, 1000), (40, 1080), (700, 40)]):
    objs += ("    object TKPText\r\n      Text = 'Mark%d'\r\n      Left = %d\r\n      Top = %d\r\n"
             "    end\r\n" % (i, x, y))
page = ("  object TKPPage\r\n    PageName = 'One'\r\n    PaperSize = kpA4\r\n"
        "    PrinterOffsetX = 0\r\n    PrinterOffsetY = 0\r\n" + objs + "  end\r\n")
open(sys.argv[2], 'wb').write((head + page + 'end\r\n').encode('ascii'))
PY
form_sum=$(sha256sum <"$tmp/marks.kpt")

check "print without calibration" status 0 "$cli" print "$tmp/marks.kpt" --pdf "$tmp/plain.pdf"
check "calibrate sets offsets, negative values as they are" status 0 "$cli" calibrate Laser --offset-x 1.5 --offset-y -1.2
check "and shows them" grep -q "^offset Y  -1.2 mm$" "$tmp/out"
check "kept in the settings folder" grep -qx "offset-x=1.5" "$PRESSEL_HOME/calibration/laser.conf"
check "shown again by name alone, letter case ignored" bash -c "'$cli' calibrate LASER | grep -qx 'offset X  1.5 mm'"
check "print --pdf --calibration" status 0 "$cli" print "$tmp/marks.kpt" --pdf "$tmp/offset.pdf" --calibration Laser
check "every mark moved by the offset within 0.05 mm" measure moved "$tmp/plain.pdf" "$tmp/offset.pdf" 1.5 -1.2 0 0 0.05
check "a print without --calibration is unchanged" status 0 "$cli" print "$tmp/marks.kpt" --pdf "$tmp/plain2.pdf"
check "to the word" measure moved "$tmp/plain.pdf" "$tmp/plain2.pdf" 0 0 0 0 0.001

check "scale set after a reset" status 0 "$cli" calibrate Laser --reset --scale-x 0.5 --scale-y -0.25
check "the reset dropped the offsets" grep -q "^offset X  0.0 mm$" "$tmp/out"
"$cli" print "$tmp/marks.kpt" --pdf "$tmp/scaled.pdf" --calibration Laser
check "positions scaled about the sheet's corner" measure moved "$tmp/plain.pdf" "$tmp/scaled.pdf" 0 0 0.5 -0.25 0.05
"$cli" calibrate Laser --offset-x -2 >/dev/null
"$cli" print "$tmp/marks.kpt" --pdf "$tmp/both.pdf" --calibration Laser
check "the scale kept, the offset added" measure moved "$tmp/plain.pdf" "$tmp/both.pdf" -2 0 0.5 -0.25 0.05

check "a queue without calibration is said, and nothing moves" status 0 "$cli" print "$tmp/marks.kpt" --pdf "$tmp/none.pdf" --calibration Inkjet
check "says it has no calibration" grep -q "^pressel-cli: the print queue Inkjet has no calibration saved" "$tmp/err"
check "the PDF is the plain one" measure moved "$tmp/plain.pdf" "$tmp/none.pdf" 0 0 0 0 0.001

# A batch into a PDF gets the same moves.
inv=$root/examples/invoice
"$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$tmp/b0.pdf" --log-dir "$tmp/l0" --stop 1 2>/dev/null
check "batch --pdf --calibration" status 0 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$tmp/b1.pdf" --log-dir "$tmp/l1" --stop 1 --calibration Laser
# A barcode keeps its modules whole printer dots, so the symbol moves with its corner and
# the text under its bars (the invoice number, NO...) follows the symbol: it lands within
# the scale times the symbol's size (0.5% of 22 mm) and half a dot of the stretched place.
check "moves every word of the batch" measure moved "$tmp/b0.pdf" "$tmp/b1.pdf" -2 0 0.5 -0.25 0.05 'NO[0-9]+' 0.1

# A printer with a known error prints the sheet; the measured marks give the correction.
"$cli" calibrate Error --offset-x 1.3 --offset-y -0.9 --scale-x 0.4 --scale-y -0.3 >/dev/null
check "calibration sheet into a PDF" status 0 "$cli" calibration-sheet --pdf "$tmp/sheet.pdf"
check "the sheet names its marks" bash -c "pdftotext '$tmp/sheet.pdf' - | grep -q 'B 190.0, 277.0'"
"$cli" calibration-sheet --pdf "$tmp/sheet-err.pdf" --calibration Error
check "the sheet shows the calibration it was printed with" bash -c "pdftotext '$tmp/sheet-err.pdf' - | grep -q 'offset X 1.3 mm, offset Y -0.9 mm'"
measured=$(measure measure "$tmp/sheet.pdf" "$tmp/sheet-err.pdf")
check "calibrate --measured $measured" status 0 "$cli" calibrate Office --measured "$measured"
check "the values cancel the error within 0.1 mm" measure cancels "$PRESSEL_HOME/calibration/error.conf" "$PRESSEL_HOME/calibration/office.conf" 0.1
check "measurements in the wrong order are refused" status 1 "$cli" calibrate Office2 --measured 190,277,20,20
check "with the reason" grep -q "to the right of and below" "$tmp/err"
check "nothing saved" test ! -e "$PRESSEL_HOME/calibration/office2.conf"
check "a malformed --measured is wrong usage" status 2 "$cli" calibrate Office2 --measured 1,2,3
check "a value beyond the limits is wrong usage" status 2 "$cli" calibrate Office2 --scale-x 20
# The value named in the refusal is the value refused: checked as it would be kept.
check "a skew just past the limit is refused" status 2 "$cli" calibrate Office2 --skew 5.006
check "naming it as kept" grep -q "skew 5.01 degrees is beyond -5 to 5 degrees" "$tmp/err"
check "a skew that keeps as the limit is taken" status 0 "$cli" calibrate Office2 --skew 5.004
check "as the limit" grep -q "^skew *5.00 degrees" "$tmp/out"
"$cli" calibrate Office2 --reset >/dev/null
check "a name no queue can have is refused" status 2 "$cli" calibrate ../designer --offset-x 1
check "an unknown paper" status 2 "$cli" calibration-sheet --pdf "$tmp/x.pdf" --paper A9
check "--calibration needs --pdf" status 2 "$cli" print "$tmp/marks.kpt" --printer Laser --calibration Laser

# A damaged calibration file: told with the file and the line, never its text, and nothing is
# printed (print, batch and the sheet alike).
printf 'offset-x=1.0\noffset-y=one\n' >"$PRESSEL_HOME/calibration/laser.conf"
check "calibrate shows the damage" status 1 "$cli" calibrate Laser
check "naming the file and the line" grep -q "^pressel-cli: $PRESSEL_HOME/calibration/laser.conf:2: the value of offset-y is not a number" "$tmp/err"
damage() { # what, file text (printf format) or "folder"
    rm -rf "$PRESSEL_HOME/calibration/laser.conf"
    if [ "$2" = folder ]; then mkdir "$PRESSEL_HOME/calibration/laser.conf"; else printf "$2" >"$PRESSEL_HOME/calibration/laser.conf"; fi
    rm -f "$tmp/damaged.pdf"
    check "print refuses a calibration with $1" status 1 "$cli" print "$tmp/marks.kpt" --pdf "$tmp/damaged.pdf" --calibration Laser
    check "  naming the file and line ($1)" grep -q "^pressel-cli: Nothing was printed: the calibration of the print queue Laser cannot be read: .*$PRESSEL_HOME/calibration/laser.conf$3" "$tmp/err"
    check "  never quoting the file ($1)" bash -c "! grep -q 'SECRET' '$tmp/err'"
    check "  and prints nothing ($1)" test ! -e "$tmp/damaged.pdf"
    check "  batch refuses it too ($1)" status 1 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$tmp/damaged.pdf" --log-dir "$tmp/ld" --stop 1 --calibration Laser
    check "  before a page or a log ($1)" bash -c "test ! -e '$tmp/damaged.pdf' && ! ls '$tmp'/ld/*_成功.txt >/dev/null 2>&1"
}
damage "NaN" 'offset-x=nan\nSECRET=1\n' ':1: the value of offset-x is not a number'
damage "a value out of range" 'skew=7\n' ':1: skew 7.00 degrees is beyond'
damage "a name twice" 'skew=1\nSKEW=1\n' ':2: skew is given twice'
damage "random bytes" '\x89SECRET\xff\xfe\x00\x01\n' ':1: not a name=value line'
damage "a folder" folder ': a folder'
check "the sheet refuses it too" status 1 "$cli" calibration-sheet --pdf "$tmp/damaged.pdf" --calibration Laser
rm -rf "$PRESSEL_HOME/calibration/laser.conf"
printf 'offset-x=1.0\noffset-y=one\n' >"$PRESSEL_HOME/calibration/laser.conf"
check "setting a value over the damage is refused" status 1 "$cli" calibrate Laser --offset-x 1
check "--reset starts afresh" status 0 "$cli" calibrate Laser --reset --offset-y 0.4
check "back to zero removes the file" status 0 "$cli" calibrate Laser --reset
check "gone" test ! -e "$PRESSEL_HOME/calibration/laser.conf"

check "the form file is byte-identical after all of it" test "$(sha256sum <"$tmp/marks.kpt")" = "$form_sum"

echo "$pass passed, $fails failed"
[ $fails -eq 0 ]
