#!/usr/bin/env bash
# Fails when a C++ file of src, tests, bench or fuzz differs from what clang-format 14 makes
# of it with the project's .clang-format; lists the files and the first differences.
# Generated files (the build folders, *.in templates) are not checked.
# Usage: scripts/check-format.sh        check
#        scripts/check-format.sh --fix  format the files in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
formatter=
for c in clang-format-14 clang-format; do
    if command -v "$c" >/dev/null && "$c" --version | grep -q 'version 14\.'; then
        formatter=$c
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "check-format: clang-format 14 is not installed (apt-get install clang-format-14)" >&2
    exit 1
fi
mapfile -t files < <(git ls-files -- src tests bench fuzz | grep -E '\.(cpp|h|hpp|cc)$')
if [ "${1:-}" = --fix ]; then
    "$formatter" -i -- "${files[@]}"
    exit 0
fi
if ! out=$("$formatter" --dry-run -Werror -- "${files[@]}" 2>&1); then
    echo "$out" | grep -E '^[^ ].*(error|warning):' | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
    echo "$out" | head -40 >&2
    echo "check-format: run scripts/check-format.sh --fix (clang-format 14) and commit" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
