#!/usr/bin/env bash
# batch --printer paced on a real spooler: a private CUPS scheduler with a slow test
# printer of our own (a backend script that keeps each job it prints, and can be told to
# fail a job). The logs are checked against what the printer received. Skipped (and said
# so) where no scheduler can be started here.
set -u
cli=$1
root=$2
tmp=$(mktemp -d)
queue=PresselSlow
run_pid=
. "$root/tests/support/private_cupsd.sh"
cleanup() {
    [ -n "$run_pid" ] && kill -9 "$run_pid" 2>/dev/null
    cupsd_stop
    rm -rf "$tmp"
}
trap cleanup EXIT
skip() {
    echo "skipped: $1"
    echo "0 passed, 0 failed, 1 skipped"
    exit 0
}
why=$(cupsd_missing pdftotext)
[ -z "$why" ] || skip "$why"

# The scheduler's own programs, with our printer beside the system's backends.
cupsd_prepare "$tmp"
srv=$cupsd_srv
ctl=$tmp/printer
mkdir -p "$ctl/got"
chmod 755 "$ctl" "$ctl/got"
# The test printer: takes DELAY seconds a job, keeps it as got/JOB.pdf; the job whose
# number in the order received is in fail-at jams (the queue aborts that job).
cupsd_backend presseltest <"$root/tests/support/slow_backend.sh"
echo 0.4 >"$ctl/delay"
# Few active jobs, so that a run longer than that meets the spooler's limit.
CUPSD_MAX_JOBS=3 cupsd_start || skip "$cupsd_why"
lpadmin -p "$queue" -E -v "presseltest:$ctl" -o printer-error-policy=abort-job 2>"$tmp/lpadmin.err" ||
    skip "lpadmin could not create the queue: $(cat "$tmp/lpadmin.err")"

fails=0
checks=0
check() { # description, command...
    local what=$1; shift
    checks=$((checks + 1))
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
inv=$root/examples/invoice
batch() { # log dir, options... (run in the background: its process is pressel-cli's)
    local dir=$1; shift
    exec "$cli" batch "$inv/invoice.kpt" "$inv/invoice.txt" --template "$inv/invoice.sft" \
        --printer "$queue" --log-dir "$tmp/$dir" "$@"
}
# The printer's state between runs: nothing received, nothing queued.
fresh() {
    cancel -a "$queue" 2>/dev/null
    rm -f "$ctl"/got/* "$ctl/count" "$ctl/fail-at"
}
# The most jobs of the queue unfinished at once while the process runs.
watch_jobs() { # pid
    local most=0 n
    while kill -0 "$1" 2>/dev/null; do
        n=$(lpstat -o "$queue" 2>/dev/null | wc -l)
        [ "$n" -gt "$most" ] && most=$n
        sleep 0.1
    done
    echo "$most"
}
# The logs of the folders against the printer: every group received is in the success log
# exactly once, every group of the success log was received once; prints the counts.
logs_match() { # log dirs...
    python3 - "$inv/invoice.txt" "$ctl/got" "$@" <<'PY'
import glob, re, subprocess, sys, collections
data, got, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
number = lambda line: re.match(rb'(NO\d+)', line).group(1).decode()
received = collections.Counter()
for pdf in glob.glob(got + '/*.pdf'):
    text = subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True).stdout
    received.update(set(re.findall(r'NO\d+', text)))
logged = collections.Counter()
failed = collections.Counter()
for d in dirs:
    for f in glob.glob(d + '/*_成功.txt'):
        logged.update(number(l) for l in open(f, 'rb').read().split(b'\r\n')[:-1])
    for f in glob.glob(d + '/*_失败.txt'):
        failed.update(number(l) for l in open(f, 'rb').read().split(b'\r\n')[:-1])
assert all(c == 1 for c in received.values()), ('printed twice', received)
assert all(c == 1 for c in logged.values()), ('logged twice', logged)
assert set(received) == set(logged), ('received', sorted(received), 'logged', sorted(logged))
assert not set(failed) & set(logged), ('in both logs', failed)
print(len(logged), len(failed))
PY
}

# 1. A whole run with two jobs in flight at most; the third job jams.
fresh
echo 3 >"$ctl/fail-at"
batch full --max-jobs 2 >"$tmp/out" 2>"$tmp/err" &
run_pid=$!
most=$(watch_jobs $run_pid)
wait $run_pid
status=$?
run_pid=
check "a run with a jammed job ends with status 3" test $status -eq 3
check "never more than 2 jobs in the queue (saw $most)" test "$most" -le 2
check "the run did keep jobs in flight" test "$most" -ge 1
counts=$(logs_match "$tmp/full")
check "the logs match what the printer received (printed, failed records: $counts)" test "$counts" = "27 3"
check "the jammed group is in the failure log with the queue's reason" \
    grep -qP '^7-9\tjob PresselSlow-[0-9]+: .*(abort|jam)' "$tmp"/full/*_失败原因.txt
check "the summary counts it" grep -q "groups printed: 9, groups rejected: 0, groups failed: 1" "$tmp/err"
check "the journal names each job and its records" \
    bash -c "[ \$(grep -cP '^PresselSlow-[0-9]+\t[0-9]+-[0-9]+\r\$' '$tmp'/full/*_作业.txt) -eq 10 ]"

# 2. Stop (SIGTERM) while jobs wait: those are cancelled, the one printing is waited for,
# and the message says where to start again.
fresh
echo 1 >"$ctl/delay"
batch stop --max-jobs 3 >"$tmp/out" 2>"$tmp/err" &
run_pid=$!
for _ in $(seq 100); do [ "$(ls "$ctl/got" | wc -l)" -ge 2 ] && break; sleep 0.1; done
kill -TERM $run_pid
wait $run_pid
status=$?
run_pid=
check "a stopped run ends with status 1" test $status -eq 1
counts=$(logs_match "$tmp/stop")
printed=${counts% *}
check "the logs hold exactly what was printed ($counts)" bash -c "[ '${counts#* }' = 0 ] && [ '$printed' -ge 6 ]"
check "the message names the cancelled records" grep -q "cancelled before they printed: record" "$tmp/err"
check "and where to start again" grep -q "start again there with --start $((printed + 1))" "$tmp/err"
check "no job of the run is left in the queue" test "$(lpstat -o "$queue" | wc -l)" -eq 0

# 3. A run killed outright goes on from its journal: every group printed once in all.
fresh
echo 0.5 >"$ctl/delay"
batch kill --max-jobs 2 >"$tmp/out" 2>"$tmp/err" &
run_pid=$!
for _ in $(seq 100); do [ "$(ls "$ctl/got" | wc -l)" -ge 3 ] && break; sleep 0.1; done
kill -9 $run_pid
wait $run_pid 2>/dev/null
run_pid=
check "a resumed run finishes" bash -c "'$cli' batch '$inv/invoice.kpt' '$inv/invoice.txt' --template '$inv/invoice.sft' --printer $queue --resume '$tmp/kill' >'$tmp/out' 2>'$tmp/err'"

check "and says where it goes on" grep -q "printing goes on at record" "$tmp/err"
counts=$(logs_match "$tmp/kill")
check "every group printed once and logged once over both runs ($counts)" test "$counts" = "30 0"

# 3b. A kill between the queue's taking a job and the job's own line in the journal: only
# the line written before the submission is there, and the resumed run finds the job in the
# queue instead of printing its group again.
fresh
echo 0.3 >"$ctl/delay"
sleep 2 # the jobs of the runs before are older than this one's
(batch cut --stop 1 >"$tmp/out" 2>"$tmp/err")
submitted=$(grep -aP '^\?[0-9]+\t1-3\r$' "$tmp"/cut/*_作业.txt)
check "the journal names the group before its job goes to the queue" test -n "$submitted"
printf '%s\n' "$submitted" >"$(ls "$tmp"/cut/*_作业.txt)"
: >"$(ls "$tmp"/cut/*_成功.txt)"
check "a run resumed after such a kill finishes" bash -c "'$cli' batch '$inv/invoice.kpt' '$inv/invoice.txt' --template '$inv/invoice.sft' --printer $queue --resume '$tmp/cut' >'$tmp/out' 2>'$tmp/err'"
check "and accounts for the job the queue took" grep -q "1 jobs are accounted for from the queue; printing goes on at record 4" "$tmp/err"
counts=$(logs_match "$tmp/cut")
check "with that group printed once and logged once ($counts)" test "$counts" = "30 0"

# 4. More groups than the spooler takes, on a stopped queue that is started later.
fresh
echo 0.2 >"$ctl/delay"
cupsdisable "$queue"
batch paused >"$tmp/out" 2>"$tmp/err" &
run_pid=$!
for _ in $(seq 50); do grep -q "is stopped" "$tmp/err" && break; sleep 0.1; done
check "the run waits for the spooler rather than failing" grep -q "the print spooler holds too many jobs" "$tmp/err"
check "and says the queue is stopped" grep -q "the queue $queue is stopped" "$tmp/err"
check "nothing is logged as printed yet" bash -c "[ ! -s \"\$(ls '$tmp'/paused/*_成功.txt)\" ]"
cupsenable "$queue"
wait $run_pid
status=$?
run_pid=
check "once started again, the run finishes" test $status -eq 0
counts=$(logs_match "$tmp/paused")
check "with every group printed and logged ($counts)" test "$counts" = "30 0"

# 5. A continuous form's feed correction lengthens the custom paper the queue is asked for.
fresh
echo 0 >"$ctl/delay"
export PRESSEL_HOME=$tmp/home
"$cli" new "$tmp/base.kpt" && python3 "$root/tests/cli/print_forms.py" "$tmp/base.kpt" "$tmp"
"$cli" calibrate "$queue" --feed 0.3 >"$tmp/out"
check "calibrate shows the feed correction" grep -q "^feed *0.3 mm per page" "$tmp/out"
check "a slip to the calibrated queue" "$cli" print "$tmp/wide.kpt" --printer "$queue"
id=$(lpstat -W all -o "$queue" | sed -n "s/^$queue-\([0-9]*\) .*/\1/p" | sort -n | tail -n 1)
control=$srv/spool/c$(printf %05d "${id:-0}")
for _ in $(seq 50); do grep -aq custom_ "$control" 2>/dev/null && break; sleep 0.2; done
check "asks for the slip 0.3 mm longer" grep -aq "custom_210x95.2mm_210x95.2mm" "$control"

echo "$((checks - fails)) passed, $fails failed"
[ $fails -eq 0 ]
