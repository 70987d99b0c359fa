#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each on its own corpus seeded from fuzz/seeds/.
# Usage: fuzz/run-all.sh BIN_DIR SECONDS_PER_TARGET
set -euo pipefail
bin=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for fuzzer in "$bin"/fuzz_*; do
    name=$(basename "$fuzzer" | sed 's/^fuzz_//')
    corpus="$here/corpus-$name"
    mkdir -p "$corpus"
    cp -n "$here/seeds/$name"/* "$corpus"/ 2>/dev/null || true
    echo "== $name: $seconds s"
    if ! "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$here/crash-$name-" 2>"$corpus.log"; then
        echo "   FOUND A FAULT: see $corpus.log and $here/crash-$name-*"
        status=1
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$corpus.log" | sed 's/^/   /'
    echo "   corpus: $(ls "$corpus" | wc -l) inputs"
done
exit $status
