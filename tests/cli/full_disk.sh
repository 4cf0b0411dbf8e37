#!/usr/bin/env bash
# Outputs on a full disk: every command that writes fails with the file and the system's
# reason, the previous file stays as it was, nothing is left beside it, and a batch run
# logs no record as printed that is in no file.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
disk=$tmp/disk
mkdir -p "$disk"
mounted=""
cleanup() { [ -n "$mounted" ] && umount "$disk"; rm -rf "$tmp"; }
trap cleanup EXIT
pass=0 fails=0
check() {
    local what=$1; shift
    if "$@"; then pass=$((pass + 1)); echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; fi
}
status() { local want=$1; shift; "$@" >"$tmp/out" 2>"$tmp/err"; [ $? -eq "$want" ]; }

# A small file system of its own: a tmpfs, else a loop-mounted ext2 without reserved blocks.
if mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
    mounted=tmpfs
elif truncate -s 4M "$tmp/fs.img" && mkfs.ext2 -q -F -m 0 "$tmp/fs.img" >/dev/null 2>&1 &&
    mount -o loop "$tmp/fs.img" "$disk" 2>/dev/null; then
    mounted=loop
    rm -rf "$disk/lost+found"
else
    echo "SKIPPED: neither a tmpfs nor a loop file system can be mounted here (needs root)"
    exit 0
fi
echo "small file system: $mounted"
command -v pdfinfo >/dev/null || { echo "SKIPPED: pdfinfo is not installed (poppler-utils)"; exit 0; }

inv=$root/examples/invoice
# Leaves about KB kilobytes free on the small file system.
fill_to() {
    rm -f "$disk/fill"
    local avail
    avail=$(df --output=avail -k "$disk" | tail -1)
    head -c $(((avail - $1) * 1024)) /dev/zero >"$disk/fill" 2>/dev/null
    sync
}
only() { # the names the folder should hold
    [ "$(ls -A "$disk" | tr '\n' ' ')" = "$* " ]
}
says_full() { grep -q "$1: No space left on device" "$tmp/err"; }

printf 'old pdf' >"$disk/out.pdf"
fill_to 8 # the invoice prints into about 23 KB
check "print --pdf onto a full disk fails" status 1 "$cli" print "$inv/invoice.kpt" --pdf "$disk/out.pdf"
check "naming the file and the reason" says_full "$disk/out.pdf"
check "the previous PDF stays" test "$(cat "$disk/out.pdf")" = "old pdf"
check "nothing is left beside it" only fill out.pdf

check "batch --pdf onto a full disk fails" status 1 "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" --pdf "$disk/out.pdf" --log-dir "$tmp/logs"
check "naming the file and the reason" says_full "$disk/out.pdf"
check "and saying that nothing was logged as printed" grep -q "no record was logged as printed" "$tmp/err"
check "the success log is empty" bash -c "[ ! -s \"\$(ls '$tmp'/logs/*_成功.txt)\" ]"
check "the hint starts again at the first record" grep -q "nothing of this run was kept: start again with --start 1)" "$tmp/err"
check "the previous PDF stays" test "$(cat "$disk/out.pdf")" = "old pdf"
check "nothing is left beside it" only fill out.pdf

printf 'old png' >"$disk/page.png"
fill_to 4
check "render onto a full disk fails" status 1 "$cli" render "$inv/invoice.kpt" "$disk/page.png" --zoom 200
check "naming the file and the reason" says_full "$disk/page.png"
check "the previous image stays" test "$(cat "$disk/page.png")" = "old png"

for ext in kpt kpb pdf rtf; do
    printf 'old form' >"$disk/form.$ext"
    fill_to 4
    check "convert to .$ext onto a full disk fails" status 1 "$cli" convert "$inv/invoice.kpt" "$disk/form.$ext"
    check "naming the file and the reason" says_full "$disk/form.$ext"
    check "the previous .$ext stays" test "$(cat "$disk/form.$ext")" = "old form"
done
check "nothing is left beside the outputs" only fill form.kpb form.kpt form.pdf form.rtf out.pdf page.png

# The logs themselves on the full disk: the run ends with the reason, and no line is left
# half written.
rm -f "$disk"/form.* "$disk"/page.png
python3 - "$inv/invoice.txt" "$tmp/many.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
open(sys.argv[2], 'wb').write(b''.join(b'NO%06d||' % i + lines[i % len(lines)].split(b'||', 1)[1] + b'\r\n'
                                       for i in range(3000)))
PY
fill_to 8
check "a dry run whose log fills the disk fails" status 1 "$cli" batch "$inv/invoice.kpt" "$tmp/many.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$disk/logs"
check "naming the log and the reason" grep -q "Cannot write file \"$disk/logs/.*_成功.txt\". No space left on device" "$tmp/err"
check "every logged line is whole" python3 - "$disk/logs" "$tmp/many.txt" <<'PY'
import glob, sys
records = set(open(sys.argv[2], 'rb').read().split(b'\r\n'))
data = open(glob.glob(sys.argv[1] + '/*_成功.txt')[0], 'rb').read()
assert data and data.endswith(b'\r\n'), 'a half line'
assert all(l in records for l in data.split(b'\r\n')[:-1]), 'a torn record'
PY

# A run into a PDF whose logs are on the full disk: the logs come first, so the previous
# PDF stays as it was, nothing is logged as printed, and the message says what happened.
rm -rf "$disk/logs"
printf 'old pdf' >"$tmp/kept.pdf"
fill_to 8
check "a PDF run whose logs fill the disk fails" status 1 "$cli" batch "$inv/invoice.kpt" "$tmp/many.txt" --template "$inv/invoice.sft" --pdf "$tmp/kept.pdf" --log-dir "$disk/logs" --stop 600
check "naming the log and the reason" grep -q "Cannot write file \"$disk/logs/.*_成功.txt\". No space left on device" "$tmp/err"
check "saying the PDF was left as it was" grep -q "since the logs could not be written; $tmp/kept.pdf was left as it was" "$tmp/err"
check "the previous PDF stays" test "$(cat "$tmp/kept.pdf")" = "old pdf"
check "the success log is empty" bash -c "[ ! -s \"\$(ls '$disk'/logs/*_成功.txt)\" ]"
check "nothing is left beside the logs" test -z "$(ls -A "$disk/logs" | grep '^\.')"
check "nor beside the PDF" test "$(ls -A "$tmp" | grep -c '^\.')" = 0

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
