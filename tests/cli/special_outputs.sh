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

# A read-only output is refused unless --force is given; a file with several hard links is
# written through, so the links stay one file; an output that is one of the inputs is
# refused and the input stays.
printf 'old' >"$tmp/ro.pdf"
chmod 0444 "$tmp/ro.pdf"
for cmd in print convert batch; do
    check "$cmd onto a read-only file is refused" status 1 outputs $cmd "$tmp/ro.pdf"
    check "$cmd: saying so and how to replace it" grep -q "Cannot create file $tmp/ro.pdf: the file is read-only (--force replaces it)" "$tmp/err"
    check "$cmd: the read-only file stays" test "$(cat "$tmp/ro.pdf")" = old
done
check "with --force it is replaced" status 0 "$cli" print "$form" --pdf "$tmp/ro.pdf" --force
check "and stays read-only" test "$(stat -c %a "$tmp/ro.pdf")" = 444
check "which is a PDF" test "$(pdf_pages "$tmp/ro.pdf")" = 1
check "--force is no option of a command that writes nothing" status 2 "$cli" info "$form" --force
printf 'old' >"$tmp/linked.pdf"
ln "$tmp/linked.pdf" "$tmp/other-name.pdf"
check "a hard-linked output is written" status 0 outputs batch "$tmp/linked.pdf"
check "through the link" test "$(stat -c %h:%i "$tmp/linked.pdf")" = "$(stat -c %h:%i "$tmp/other-name.pdf")"
check "both names show the new PDF" test "$(pdf_pages "$tmp/other-name.pdf")" = 2
cp "$inv/invoice.txt" "$tmp/data.txt"
cp "$inv/invoice.sft" "$tmp/waybill.sft"
cp "$form" "$tmp/form.kpt"
ln -s form.kpt "$tmp/form-link.pdf"
self() { # the case, then the command
    local what=$1 victim=$2; shift 2
    local before
    before=$(md5sum <"$victim")
    check "$what is refused" status 1 "$@"
    check "$what: naming the input" grep -q "it is the input .* of this command" "$tmp/err"
    check "$what: the input stays" test "$(md5sum <"$victim")" = "$before"
}
self "batch --pdf DATA" "$tmp/data.txt" "$cli" batch "$tmp/form.kpt" "$tmp/data.txt" --template "$tmp/waybill.sft" --pdf "$tmp/data.txt" --log-dir "$tmp/logs"
self "batch --pdf TEMPLATE" "$tmp/waybill.sft" "$cli" batch "$tmp/form.kpt" "$tmp/data.txt" --template "$tmp/waybill.sft" --pdf "$tmp/waybill.sft" --log-dir "$tmp/logs"
self "render FORM FORM" "$tmp/form.kpt" "$cli" render "$tmp/form.kpt" "$tmp/form.kpt"
self "print --pdf through a link to FORM" "$tmp/form.kpt" "$cli" print "$tmp/form.kpt" --pdf "$tmp/form-link.pdf"
self "fill into DATA" "$tmp/data.kpd" "$cli" fill "$tmp/form.kpt" "$tmp/data.kpd" "$tmp/data.kpd"

# The logs in a shared folder (sticky, writable by all) where another user planted links
# and FIFOs under every name of the coming seconds, as the logs were named before: the run
# writes only logs of its own, new files for its user alone, never a planted target, and
# never waits on a FIFO. A log folder that is a link owned by another user is refused. Run
# as another user when the test runs as the superuser.
as_user() { "$@"; }
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as_user() { env -u XDG_RUNTIME_DIR HOME=/nonexistent PRESSEL_HOME="$tmp/nobody-home" setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
    mkdir -p "$tmp/nobody-home" && chown nobody "$tmp/nobody-home"
    chmod 0755 "$tmp"
    echo "the victim runs as nobody"
fi
mkdir -p "$tmp/shared" "$tmp/stolen"
chmod 1777 "$tmp/shared"
now=$(date +%s)
for s in $(seq 0 8); do
    stamp=$(date -d "@$((now + s))" +%Y-%m-%d-%H-%M-%S)
    ln -s "$tmp/stolen/$s.txt" "$tmp/shared/${stamp}_成功.txt"
    mkfifo "$tmp/shared/${stamp}_失败.txt"
done
check "a run among planted links and FIFOs finishes" status 0 as_user timeout 60 "$cli" batch "$form" "$inv/invoice.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/shared"
check "no planted link led anywhere" test -z "$(ls -A "$tmp/stolen")"
success=$(sed -n 's/^pressel-cli: success log: //p' "$tmp/err")
check "its own success log holds the records" test "$(wc -l <"$success")" = 30
check "named from the start second and a part of its own" bash -c "basename '$success' | grep -Eq '^[0-9]{4}(-[0-9]{2}){5}-[0-9a-f]{8}_成功\.txt$'"
check "readable by its user alone" test "$(stat -c %a "$success")" = 600
check "owned by its user" test "$(stat -c %U "$success")" = "$(as_user id -un)"
ln -s "$tmp/stolen" "$tmp/shared/link-logs"
chown -h 4242 "$tmp/shared/link-logs" 2>/dev/null || true
if [ "$(stat -c %u "$tmp/shared/link-logs")" = 4242 ]; then
    check "a log folder that is another user's link is refused" status 1 as_user "$cli" batch "$form" "$inv/invoice.txt" --template "$inv/invoice.sft" --dry-run --log-dir "$tmp/shared/link-logs"
    check "saying why" grep -q "the log folder is a symbolic link owned by another user" "$tmp/err"
    check "and nothing is written where it points" test -z "$(ls -A "$tmp/stolen")"
else
    echo "SKIPPED: the link of another user needs root"
fi

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
