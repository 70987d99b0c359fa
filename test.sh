#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build test
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S . -B build -DZC_BUILD_TESTS=ON -DZC_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build build -j "$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 ctest --output-on-failure -j "$(nproc)"
