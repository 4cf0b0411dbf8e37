#!/usr/bin/env bash
# pressel-cli print --pdf: pages on their own paper in one PDF, true-size placement read
# back from rasters, fonts embedded (Chinese text too), ranges, and failures.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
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
for tool in pdfinfo pdftotext pdftoppm pdffonts; do
    command -v $tool >/dev/null || { echo "skipped: $tool is not installed (poppler-utils)"; echo "0 passed, 0 failed, 1 skipped"; exit 0; }
done
"$cli" new "$tmp/base.kpt" && python3 "$root/tests/cli/print_forms.py" "$tmp/base.kpt" "$tmp"

check "two pages" status 0 "$cli" print "$tmp/two.kpt" --pdf "$tmp/two.pdf"
check "nothing on stderr" test ! -s "$tmp/err"
pdfinfo -f 1 -l 2 "$tmp/two.pdf" >"$tmp/info"
check "one job of two pages" grep -q "^Pages: *2$" "$tmp/info"
check "A4 portrait first" grep -Eq "^Page +1 size: +595(\.[0-9]+)? x 842(\.[0-9]+)? pts" "$tmp/info"
check "A5 landscape second" grep -Eq "^Page +2 size: +595(\.[0-9]+)? x 420(\.[0-9]+)? pts" "$tmp/info"
check "the field's value" bash -c "pdftotext '$tmp/two.pdf' - | grep -q INV-2026-0042"
umask_perm=$(printf '%o' $(( 0666 & ~$(umask) )))
check "the file has the usual permissions" test "$(stat -c %a "$tmp/two.pdf")" = "$umask_perm"
check "no temporary file left" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0

check "page range" status 0 "$cli" print "$tmp/two.kpt" --pdf "$tmp/second.pdf" --from 2 --to 2
check "only the A5 page" bash -c "pdfinfo '$tmp/second.pdf' | grep -q '^Pages: *1$' && pdfinfo '$tmp/second.pdf' | grep -Eq '^Page size: +595(\.[0-9]+)? x 420'"
check "from alone runs to the end" status 0 "$cli" print "$tmp/two.kpt" --pdf "$tmp/from.pdf" --from 2
check "one page" bash -c "pdfinfo '$tmp/from.pdf' | grep -q '^Pages: *1$'"
check "design aids" status 0 "$cli" print "$tmp/two.kpt" --pdf "$tmp/design.pdf" --design
check "show the field's name, not its value" bash -c "! pdftotext '$tmp/design.pdf' - | grep -q INV-2026-0042"

check "Chinese text" status 0 "$cli" print "$tmp/cn.kpt" --pdf "$tmp/cn.pdf"
check "survives as text" bash -c "pdftotext '$tmp/cn.pdf' - | grep -q '上海市浦东新区'"
embedded() { # every font of the PDF is embedded
    pdffonts "$1" | awk 'NR > 2 { n++; if ($(NF-4) != "yes") bad = 1 } END { exit (n > 0 && !bad) ? 0 : 1 }'
}
check "fonts embedded" embedded "$tmp/cn.pdf"
check "fonts embedded (Latin)" embedded "$tmp/two.pdf"

# Frames at design (x, y) on A4 and on A5 landscape land x/96 and y/96 inch from the
# sheet's top-left corner, within a dot at 1200 dpi (the PDF's resolution).
check "frames" status 0 "$cli" print "$tmp/frames.kpt" --pdf "$tmp/frames.pdf"
placed() { # page, x, y
    local page=$1 x=$2 y=$3
    python3 - "$tmp/frames.pdf" "$page" "$x" "$y" "$tmp/crop" <<'PY'
import subprocess, sys
pdf, page, x, y, base = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
def line_at(x, y, horizontal):
    # 2400 dpi, so a dot-wide line (centred on its coordinate) starts at a half dot; its
    # coordinate in 1200-dpi dots is that start plus half a dot.
    x0, y0 = int(2 * x) - 32, int(2 * y) - 32
    if horizontal:
        y0 += 80
    else:
        x0 += 80
    w, h = (80, 8) if horizontal else (8, 80)
    subprocess.run(['pdftoppm', '-r', '2400', '-gray', '-singlefile', '-f', str(page), '-l',
                    str(page), '-x', str(x0), '-y', str(y0), '-W', str(w), '-H', str(h), pdf,
                    base], check=True)
    data = open(base + '.pgm', 'rb').read()
    parts = data.split(maxsplit=4)
    W, H = int(parts[1]), int(parts[2])
    px = parts[4]
    for i in range(W if horizontal else H):
        xx, yy = (i, H // 2) if horizontal else (W // 2, i)
        if px[yy * W + xx] < 128:
            return ((x0 if horizontal else y0) + i) / 2 + 0.5
    return -1
wx, wy = x * 12.5, y * 12.5
fx = line_at(wx, wy, True)
fy = line_at(wx, wy, False)
ok = abs(fx - wx) <= 1 and abs(fy - wy) <= 1
if not ok:
    print('frame at', x, y, 'found at dots', fx, fy, 'wanted', wx, wy)
sys.exit(0 if ok else 1)
PY
}
for spot in "1 96 96" "1 301 517" "1 480 960" "2 96 96" "2 301 517" "2 480 500"; do
    check "frame on page ${spot%% *} at ${spot#* }" placed $spot
done

check "an unwritable folder fails" status 1 "$cli" print "$tmp/two.kpt" --pdf "$tmp/no/dir/x.pdf"
check "with Error printing page and the reason" grep -q "^pressel-cli: Error printing page: Cannot create file .*x.pdf" "$tmp/err"
echo old >"$tmp/keep.pdf"
check "a print failing on its second page" status 1 "$cli" print "$tmp/broken.kpt" --pdf "$tmp/keep.pdf"
check "says Error printing page with the reason" grep -q "^pressel-cli: Error printing page: Page width is zero" "$tmp/err"
check "leaves the existing file alone" grep -qx old "$tmp/keep.pdf"
check "and no temporary file" test "$(ls -A "$tmp" | grep -c '^\.')" -eq 0
check "a range past the end" status 1 "$cli" print "$tmp/two.kpt" --pdf "$tmp/r.pdf" --to 3
check "says so" grep -q "^pressel-cli: Printing page range out of bounds" "$tmp/err"
check "and writes nothing" test ! -e "$tmp/r.pdf"
check "to before from" status 1 "$cli" print "$tmp/two.kpt" --pdf "$tmp/r.pdf" --from 2 --to 1
check "a printer that does not exist" status 1 "$cli" print "$tmp/two.kpt" --printer "Pressel No Such Queue"
check "says Error printing page" grep -q "^pressel-cli: Error printing page: Unable to initialize printer" "$tmp/err"
check "neither --pdf nor --printer is wrong usage" status 2 "$cli" print "$tmp/two.kpt"
check "--from 0 is wrong usage" status 2 "$cli" print "$tmp/two.kpt" --pdf "$tmp/r.pdf" --from 0
# A page background (the scan of the pre-printed form) prints with --background only.
way=$root/examples/waybill/waybill.kpt
check "waybill onto the slip" status 0 "$cli" print "$way" --pdf "$tmp/slip.pdf"
check "without the scan" test "$(pdfimages -list "$tmp/slip.pdf" | tail -n +3 | wc -l)" -eq 0
check "waybill with its background" status 0 "$cli" print "$way" --pdf "$tmp/scan.pdf" --background
check "the scan at its size" bash -c "pdfimages -list '$tmp/scan.pdf' | awk 'NR > 2' | grep -Eq '^ +1 +0 +image +869 +480 '"
check "help tells of --background" bash -c "'$cli' print --help | grep -q -- --background"
check "a missing form fails" status 1 "$cli" print "$tmp/none.kpt" --pdf "$tmp/r.pdf"
check "help" status 0 "$cli" print --help

echo "$((checks - fails)) passed, $fails failed"
[ $fails -eq 0 ]
