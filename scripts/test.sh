#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the core tests and
# the fuzz corpus replays once more in an AddressSanitizer + UndefinedBehaviorSanitizer build
# with leak checking.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "${PRESSEL_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)"

[ "${PRESSEL_SKIP_SANITIZE:-0}" = 1 ] && exit 0
start=$(date +%s)
asan=${PRESSEL_ASAN_BUILD_DIR:-$root/build-asan}
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
    -DPRESSEL_SANITIZE=ON -DPRESSEL_BENCH=OFF >/dev/null
targets=(core_tests)
for c in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$c" .cpp)
    targets+=("fuzz_replay_${t#fuzz_}")
done
cmake --build "$asan" -j"$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$asan/tests/core_tests" --gtest_brief=1
for t in "${targets[@]:1}"; do
    name=${t#fuzz_replay_}
    "$asan/fuzz/$t" "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"
done
echo "sanitizer pass: $(( $(date +%s) - start )) s"
