#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the express waybill example:
# 24 records of a fixed-width GBK data file printed at true size onto one PDF, one slip
# a page, with success and failure logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cli="${PRESSEL_BUILD_DIR:-$root/build}/src/cli/pressel-cli"
ex="$root/examples/waybill"
out="$root/out"
mkdir -p "$out"
"$cli" batch "$ex/waybill.kpt" "$ex/waybill.txt" --template "$ex/waybill.sft" \
    --pdf "$out/waybills.pdf" --log-dir "$out/logs"
echo "Printed waybills: $out/waybills.pdf"
echo "Batch logs:       $out/logs"
