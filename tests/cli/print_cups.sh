#!/usr/bin/env bash
# pressel-cli print --printer through a real spooler: a private CUPS scheduler with a
# PDF-writing queue; the PDF the queue writes is read back. Skipped (and said so) where
# no scheduler can be started here.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
queue=PresselPDF
conf_name=pressel$$
conf=/etc/cups/cups-pdf-$conf_name.conf
. "$root/tests/support/private_cupsd.sh"
cleanup() {
    cupsd_stop
    rm -f "$conf"
    rm -rf "$tmp"
}
trap cleanup EXIT
skip() {
    echo "skipped: $1"
    echo "0 passed, 0 failed, 1 skipped"
    exit 0
}

why=$(cupsd_missing)
[ -z "$why" ] || skip "$why"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || skip "poppler-utils are not installed"
ppd=
for p in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/cups/model/CUPS-PDF_opt.ppd \
    /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/cups/model/CUPS-PDF_noopt.ppd; do
    [ -f "$p" ] && { ppd=$p; break; }
done
[ -n "$ppd" ] || skip "no cups-pdf driver description found"
[ -d /etc/cups ] || skip "/etc/cups does not exist"

# A scheduler of our own: its own configuration, spool and a socket in the temp folder,
# so a system scheduler (if any) is neither used nor disturbed.
cupsd_prepare "$tmp"
srv=$cupsd_srv
out=$tmp/out
mkdir -p "$out" "$tmp/cpspool"
chmod 755 "$out"
# cups-pdf reads the configuration named after the queue's device URI.
cat >"$conf" <<EOF
Out $out
AnonDirName $out
Spool $tmp/cpspool
Log $srv/log
EOF
cupsd_start || skip "$cupsd_why"
lpadmin -p "$queue" -E -v "cups-pdf:/$conf_name" -P "$ppd" 2>"$tmp/lpadmin.err" ||
    skip "lpadmin could not create the queue: $(cat "$tmp/lpadmin.err")"
# The PostScript step of this queue keeps the text readable only with this renderer.
lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo 2>/dev/null

fails=0
checks=0
check() { # description, command...
    local what=$1; shift
    checks=$((checks + 1))
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
status() { # expected status, command...
    local want=$1; shift
    "$@" >"$tmp/stdout" 2>"$tmp/err"
    [ $? -eq "$want" ]
}
# The PDF the queue wrote for the n-th job: waits for it to appear and settle.
job_pdf() {
    local n=$1 f
    for _ in $(seq 150); do
        f=$(ls -tr "$out"/*.pdf 2>/dev/null | sed -n "${n}p")
        if [ -n "$f" ] && pdfinfo "$f" >/dev/null 2>&1; then echo "$f"; return 0; fi
        sleep 0.2
    done
    return 1
}

"$cli" new "$tmp/base.kpt" && python3 "$root/tests/cli/print_forms.py" "$tmp/base.kpt" "$tmp"
check "two pages to the queue" status 0 "$cli" print "$tmp/two.kpt" --printer "$queue"
check "nothing on stderr" test ! -s "$tmp/err"
first=$(job_pdf 1)
second=$(job_pdf 2)
check "the queue wrote the first job" test -n "$first"
check "and the second (new paper: a job of its own)" test -n "$second"
pdfinfo -f 1 -l 2 "$first" >"$tmp/info1" 2>&1
pdfinfo -f 1 -l 2 "$second" >"$tmp/info2" 2>&1
check "first job: one A4 page" grep -q "^Pages: *1$" "$tmp/info1"
check "A4 portrait" grep -Eq "^Page +1 size: +595(\.[0-9]+)? x 84[12](\.[0-9]+)? pts" "$tmp/info1"
check "second job: one page" grep -q "^Pages: *1$" "$tmp/info2"
check "on an A5 sheet" grep -Eq "^Page +1 size: +(42[01]|419\.[0-9]+)(\.[0-9]+)? x 595(\.[0-9]+)? pts" "$tmp/info2"
# Landscape: the line of text runs across the sheet's long side, so either the sheet is
# shown turned or the words stand upright (taller than wide) on it.
landscape() {
    grep -Eq "^Page +1 rot: +(90|270)" "$tmp/info2" && return 0
    pdftotext -bbox "$second" - | python3 -c "
import re, sys
m = re.search(r'xMin=\"([\d.]+)\" yMin=\"([\d.]+)\" xMax=\"([\d.]+)\" yMax=\"([\d.]+)\">Second<', sys.stdin.read())
x0, y0, x1, y1 = map(float, m.groups())
sys.exit(0 if y1 - y0 > x1 - x0 else 1)"
}
check "printed landscape" landscape
check "the field's text on paper" bash -c "pdftotext '$first' - | grep -q 'INV-2026-0042'"
check "the second page's text" bash -c "pdftotext '$second' - | grep -q 'Second sheet'"

check "one paper for both pages is one job" status 0 "$cli" print "$tmp/same.kpt" --printer "$queue"
third=$(job_pdf 3)
check "with both pages" bash -c "pdfinfo '$third' | grep -q '^Pages: *2$'"
# The queue's calibration reaches the spooled job: its words move as the calibration says.
export PRESSEL_HOME=$tmp/home
"$cli" calibrate "$queue" --offset-x 2.5 --offset-y -1.5 --scale-x 0.5 >/dev/null
check "a job to a calibrated queue" status 0 "$cli" print "$tmp/same.kpt" --printer "$queue"
fourth=$(job_pdf 4)
check "moves the spooled words by the calibration" python3 "$root/tests/cli/calibration_check.py" moved "$third" "$fourth" 2.5 -1.5 0.5 0 0.05
"$cli" print "$tmp/same.kpt" --pdf "$tmp/cal0.pdf"
"$cli" print "$tmp/same.kpt" --pdf "$tmp/cal1.pdf" --calibration "$queue"
check "as --pdf --calibration moves them" python3 "$root/tests/cli/calibration_check.py" moved "$tmp/cal0.pdf" "$tmp/cal1.pdf" 2.5 -1.5 0.5 0 0.05
"$cli" calibrate "$queue" --reset >/dev/null

# Custom slips go to the queue as designed: the job's media (as the scheduler recorded it
# in the job's control file), the sheet the queue made and the place of the word agree for a
# wide and a tall slip; a landscape slip asks for the sheet turned and gets its words turned.
"$cli" calibrate "$queue" --reset >/dev/null 2>&1
slip() { # form, media the job asks for, sheet the queue makes (w x h pts), same|turned
    local form=$1 media=$2 sheet=$3 how=$4 pdf control n id
    n=$(ls "$out"/*.pdf 2>/dev/null | wc -l)
    check "$form to the queue" status 0 "$cli" print "$tmp/$form.kpt" --printer "$queue"
    pdf=$(job_pdf $((n + 1)))
    check "$form: the queue wrote it" test -n "$pdf"
    # The scheduler writes a job's control file a little after the job ends.
    id=$(lpstat -W all -o "$queue" | sed -n "s/^$queue-\([0-9]*\) .*/\1/p" | sort -n | tail -n 1)
    control=$srv/spool/c$(printf %05d "${id:-0}")
    for _ in $(seq 100); do [ -s "$control" ] && break; sleep 0.2; done
    check "$form: the job asks for $media" grep -aq "$media" "$control"
    "$cli" print "$tmp/$form.kpt" --pdf "$tmp/$form.pdf"
    check "$form: a $sheet sheet with the word $how" python3 "$root/tests/cli/slip_check.py" "$pdf" "$tmp/$form.pdf" "$sheet" "$how"
}
slip wide custom_210x94.9mm_210x94.9mm 595x269 same
slip tall custom_94.9x210mm_94.9x210mm 269x595 same
slip wideland custom_94.9x210mm_94.9x210mm 269x595 turned

check "a queue that does not exist" status 1 "$cli" print "$tmp/two.kpt" --printer PresselNoSuchQueue
check "says Error printing page with the reason" grep -q "^pressel-cli: Error printing page: Unable to initialize printer: there is no printer named \"PresselNoSuchQueue\"" "$tmp/err"
cupsdisable "$queue" 2>/dev/null
cupsreject "$queue" 2>/dev/null
check "a queue that refuses jobs" status 1 "$cli" print "$tmp/two.kpt" --printer "$queue"
check "says Error printing page with the spooler's reason" grep -q "^pressel-cli: Error printing page: .*spooler refused" "$tmp/err"

echo "$((checks - fails)) passed, $fails failed"
[ $fails -eq 0 ]
