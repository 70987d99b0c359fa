#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zephyrcask.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target zephyrcask zephyrcask-cli
exec build/bin/zephyrcask "$@"
