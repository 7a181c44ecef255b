#!/usr/bin/env bash
# Runs every fuzz target for a longer time (default 300 seconds each).
#   scripts/fuzz.sh [seconds]
# Crashing inputs land in build/fuzz/fuzz/crashes/; copy each into
# fuzz/regressions/<target>/ once it is fixed, so every later run repeats it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLAVI_FUZZ=ON \
  -DMORLAVI_SANITIZE=ON -DMORLAVI_TESTS=OFF -DMORLAVI_DEMO=OFF -DMORLAVI_GUI=OFF -DMORLAVI_FUZZ_SECONDS="${1:-300}" >/dev/null
cmake --build build/fuzz -j"$(nproc)"
cd build/fuzz && ctest --output-on-failure
