#!/usr/bin/env bash
# Runs the clang-tidy checks of .clang-tidy over every source file of src/ (and the headers they include
# from src/), one clang-tidy per core, and exits non-zero when any function is found too complex.
# Usage: tools/check_complexity.sh [BUILD_DIR]   (default build; configured here when it is not yet)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cd "$root"
if ! command -v run-clang-tidy >/dev/null; then
    echo "check_complexity: run-clang-tidy is missing: scripts/install-deps.sh tidy installs it" >&2
    exit 2
fi
# Configuring again is quick and keeps compile_commands.json in step with the source lists.
cmake -S . -B "$build" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -header-filter="^$root/src/" "^$root/src/" >"$log" 2>&1 || status=$?
# The findings alone, once each (a header's may come from several files), without colours or command lines.
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u || true
if ((status != 0)); then
    echo "check_complexity: functions above the threshold in .clang-tidy (or clang-tidy failed); split them" >&2
    exit 1
fi
echo "check_complexity: every function of src/ is within the threshold"
