#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the whole suite once
# more (the core and Qt tests, the fuzz corpus replays, the command-line scripts) in an
# AddressSanitizer + UndefinedBehaviorSanitizer build with leak checking.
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
replays=()
for c in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$c" .cpp)
    replays+=("fuzz_replay_${t#fuzz_}")
done
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --build "$asan" -j"$(nproc)" --target core_tests qt_tests pressel-cli "${replays[@]}"
"$asan/tests/core_tests" --gtest_brief=1
for t in "${replays[@]}"; do
    name=${t#fuzz_replay_}
    "$asan/fuzz/$t" "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"
done
QT_QPA_PLATFORM=offscreen "$asan/tests/qt/qt_tests" --gtest_brief=1
# The command-line scripts drive the sanitizer build of pressel-cli.
(cd "$asan" && ctest -R '^cli_' --output-on-failure -j"$(nproc)")
echo "sanitizer pass: $(( $(date +%s) - start )) s"
