#!/bin/sh
# A slow test printer (a CUPS backend; its device URI is presseltest:FOLDER): takes
# FOLDER/delay seconds a job and keeps it as FOLDER/got/JOB.pdf; the job whose number in
# the order received is in FOLDER/fail-at jams (the queue aborts that job).
[ $# -eq 0 ] && { echo 'direct presseltest "Unknown" "Pressel test printer"'; exit 0; }
ctl=${DEVICE_URI#presseltest:}
n=$(( $(cat "$ctl/count" 2>/dev/null || echo 0) + 1 ))
echo $n >"$ctl/count"
sleep "$(cat "$ctl/delay")"
if [ "$(cat "$ctl/fail-at" 2>/dev/null)" = "$n" ]; then
    echo "ERROR: paper jam in the test printer" >&2
    exit 1
fi
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$ctl/got/$1.pdf.part"
mv "$ctl/got/$1.pdf.part" "$ctl/got/$1.pdf"
exit 0
