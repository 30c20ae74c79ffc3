#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# BUILD_DIR (default build) and CMAKE_ARGS choose the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" ${CTEST_ARGS:-}
