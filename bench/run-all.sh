#!/usr/bin/env bash
# Runs every benchmark in BIN_DIR. Figures to read, not a test: nothing here fails the build.
# BENCH_LARGE=1 adds the large cases (1,000,000 files, a 4 GiB file) to compare_with_peers.py.
set -uo pipefail
bin=$1
# compare_with_peers.py runs these two itself and sets their figures against their targets.
driven_by_script=" bench_handoff bench_window_item "
for bench in "$bin"/bench_*; do
    [[ "$driven_by_script" == *" $(basename "$bench") "* ]] && continue
    echo "== $(basename "$bench")"
    "$bench" || echo "   (benchmark ended with status $?)"
done
echo "== compare_with_peers"
large=()
[[ "${BENCH_LARGE:-0}" != 0 ]] && large=(--large)
python3 "$(dirname "$0")/compare_with_peers.py" "$bin" "${large[@]}" || echo "   (benchmark ended with status $?)"
