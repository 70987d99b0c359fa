#!/usr/bin/env bash
# Runs every benchmark in BIN_DIR. Figures to read, not a test: nothing here fails the build.
set -uo pipefail
bin=$1
for bench in "$bin"/bench_*; do
    echo "== $(basename "$bench")"
    "$bench" || echo "   (benchmark ended with status $?)"
done
echo "== backup_vs_cp_rsync"
python3 "$(dirname "$0")/backup_vs_cp_rsync.py" "$bin" || echo "   (benchmark ended with status $?)"
