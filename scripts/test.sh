#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs the whole test suite;
# then the whole suite once more (the core, Qt and widget tests, the fuzz corpus replays, the
# command-line scripts) in the AddressSanitizer + UndefinedBehaviorSanitizer build of the
# asan preset, with leak checking.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/check-format.sh"
bash "$root/scripts/build.sh"
cd "${PRESSEL_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)"

[ "${PRESSEL_SKIP_SANITIZE:-0}" = 1 ] && exit 0
start=$(date +%s)
asan=${PRESSEL_ASAN_BUILD_DIR:-$root/build-asan}
# The flags are the preset's; no compiler launcher, so the build is the same with or without
# ccache.
(cd "$root" && cmake --preset asan -B "$asan" -UCMAKE_CXX_COMPILER_LAUNCHER \
    -UCMAKE_C_COMPILER_LAUNCHER >/dev/null)
replays=()
for c in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$c" .cpp)
    replays+=("fuzz_replay_${t#fuzz_}")
done
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --build "$asan" -j"$(nproc)" --target core_tests qt_tests gui_tests pressel-cli \
    "${replays[@]}"
"$asan/tests/core_tests" --gtest_brief=1
for t in "${replays[@]}"; do
    name=${t#fuzz_replay_}
    "$asan/fuzz/$t" "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"
done
QT_QPA_PLATFORM=offscreen "$asan/tests/qt/qt_tests" --gtest_brief=1
QT_QPA_PLATFORM=offscreen "$asan/tests/gui/gui_tests" --gtest_brief=1
# The command-line scripts drive the sanitizer build of pressel-cli.
(cd "$asan" && ctest -R '^cli_' --output-on-failure -j"$(nproc)")
echo "sanitizer pass: $(( $(date +%s) - start )) s"
