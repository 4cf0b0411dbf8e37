#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the example job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cli="${PRESSEL_BUILD_DIR:-$root/build}/src/cli/pressel-cli"
out="$root/out"
mkdir -p "$out"
"$cli" convert "$root/examples/waybill/waybill.kpt" "$out/waybill.kpb"
"$cli" convert "$out/waybill.kpb" "$out/waybill.kpt"
"$cli" info "$out/waybill.kpb"
echo "Wrote $out/waybill.kpb and $out/waybill.kpt"
