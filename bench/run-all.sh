#!/usr/bin/env bash
# Runs every benchmark in BIN_DIR. Figures to read, not a test: nothing here fails the build.
set -uo pipefail
bin=$1
for bench in "$bin"/bench_*; do
    echo "== $(basename "$bench")"
    "$bench" || echo "   (benchmark ended with status $?)"
done
