#!/usr/bin/env bash
# The batch window on a real print spooler: starts a private CUPS scheduler with a slow
# test printer and runs the window tests that need it (BatchWindowCups.*). Skipped (exit
# 77, and said so) where no scheduler can be started here.
#   bash tests/gui/split/batch_window_cups.sh GUI_TESTS SOURCE_DIR
set -u
gui_tests=$1
root=$2
tmp=$(mktemp -d)
queue=PresselWindow
. "$root/tests/support/private_cupsd.sh"
cleanup() {
    cupsd_stop
    rm -rf "$tmp"
}
trap cleanup EXIT
skip() {
    echo "skipped: $1"
    exit 77
}
why=$(cupsd_missing pdftotext)
[ -z "$why" ] || skip "$why"
cupsd_prepare "$tmp"
ctl=$tmp/printer
mkdir -p "$ctl/got"
chmod 755 "$ctl" "$ctl/got"
echo 1 >"$ctl/delay"
chmod 666 "$ctl/delay"
cupsd_backend presseltest <"$root/tests/support/slow_backend.sh"
# Two active jobs at most: a run that may keep more in the queue meets the spooler's limit.
CUPSD_MAX_JOBS=2 cupsd_start || skip "$cupsd_why"
lpadmin -p "$queue" -E -v "presseltest:$ctl" -o printer-error-policy=abort-job 2>"$tmp/lpadmin.err" ||
    skip "lpadmin could not create the queue: $(cat "$tmp/lpadmin.err")"
PRESSEL_TEST_QUEUE=$queue PRESSEL_TEST_PRINTER=$ctl PRESSEL_STOP_WAIT_MS=15000 \
    QT_QPA_PLATFORM=offscreen "$gui_tests" --gtest_filter='BatchWindowCups.*'
