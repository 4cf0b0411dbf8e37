#!/usr/bin/env bash
# Outputs that are not plain files: a symbolic link is written through to its target and
# stays a link; a FIFO gets the bytes directly (its reader sees a whole file) and stays a
# FIFO; a device node is written directly, reports its errors, and is never replaced.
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
command -v pdfinfo >/dev/null || { echo "SKIPPED: pdfinfo is not installed (poppler-utils)"; exit 0; }
inv=$root/examples/invoice
form=$inv/invoice.kpt
printf 'kpd=1\r\n' >"$tmp/data.kpd"
pdf_pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

# Every writing command, through a link (relative, to a file in another folder).
mkdir -p "$tmp/real"
outputs() { # command name, output name; runs the command with that output
    case $1 in
    print) "$cli" print "$form" --pdf "$2" ;;
    convert) "$cli" convert "$form" "$2" ;;
    fill) "$cli" fill "$form" "$tmp/data.kpd" "$2" ;;
    batch) "$cli" batch "$form" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$2" --log-dir "${logdir:-$tmp/logs}" --stop 4 ;;
    esac
}
for cmd in print convert fill batch; do
    ext=pdf
    [ $cmd = fill ] && ext=kpt
    printf old >"$tmp/real/$cmd.$ext"
    ln -s "real/$cmd.$ext" "$tmp/$cmd-link.$ext"
    check "$cmd through a symbolic link" status 0 outputs $cmd "$tmp/$cmd-link.$ext"
    check "$cmd: the link stays a link" test -L "$tmp/$cmd-link.$ext"
    check "$cmd: its target holds the output" test "$(head -c 4 "$tmp/real/$cmd.$ext")" != old
done
check "the batch PDF behind the link has its pages" test "$(pdf_pages "$tmp/real/batch.pdf")" = 2
ln -s "real/new.pdf" "$tmp/dangling.pdf"
check "a link to no file yet makes its target" status 0 "$cli" print "$form" --pdf "$tmp/dangling.pdf"
check "which is a PDF" test "$(pdf_pages "$tmp/real/new.pdf")" = 1

# A FIFO with a reader.
for cmd in print convert batch; do
    mkfifo "$tmp/pipe-$cmd.pdf"
    cat "$tmp/pipe-$cmd.pdf" >"$tmp/read-$cmd.pdf" &
    reader=$!
    check "$cmd into a FIFO" status 0 outputs $cmd "$tmp/pipe-$cmd.pdf"
    wait $reader
    check "$cmd: the FIFO stays a FIFO" test -p "$tmp/pipe-$cmd.pdf"
    check "$cmd: its reader got a whole PDF" test -n "$(pdf_pages "$tmp/read-$cmd.pdf")"
done
mkfifo "$tmp/pipe.kpt"
cat "$tmp/pipe.kpt" >"$tmp/read.kpt" &
reader=$!
check "fill into a FIFO" status 0 outputs fill "$tmp/pipe.kpt"
wait $reader
check "its reader got the form" status 0 "$cli" info "$tmp/read.kpt"
# A reader that goes away: the write fails and says so.
mkfifo "$tmp/gone.pdf"
head -c 10 "$tmp/gone.pdf" >/dev/null &
check "a FIFO whose reader leaves fails" status 1 "$cli" print "$form" --pdf "$tmp/gone.pdf"
check "with the reason" grep -q "$tmp/gone.pdf: Broken pipe" "$tmp/err"

# Device nodes: a full device fails with its reason and stays; a null device swallows.
# The batch logs in a folder of their own: logs of runs started in the same second are
# one file.
logdir=$tmp/logs-full
for cmd in print convert batch; do
    check "$cmd onto /dev/full fails" status 1 outputs $cmd /dev/full
    check "$cmd: naming the device and the reason" grep -q "/dev/full: No space left on device" "$tmp/err"
    check "$cmd: /dev/full stays a device" test -c /dev/full
done
check "batch onto /dev/full logs nothing as printed" bash -c "[ ! -s \"\$(ls '$tmp'/logs-full/*_成功.txt)\" ]"
if mknod "$tmp/null" c 1 3 2>/dev/null; then
    check "a device node of our own takes the output" status 0 outputs convert "$tmp/null"
    check "and stays a device node" test -c "$tmp/null"
else
    echo "SKIPPED: mknod needs root; the device node of our own is not tried"
fi
check "nothing is left beside the outputs" test -z "$(ls -A "$tmp" "$tmp/real" | grep '^\.')"

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
