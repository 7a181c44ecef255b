#!/usr/bin/env bash
# Builds Morlavi with warnings as errors and runs every test through CTest,
# then builds and runs the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/test.sh            everything (what CI runs)
#   scripts/test.sh --quick    the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test
jobs=$(nproc)
status=0

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DMORLAVI_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs") || status=1
}

echo "== Formatting (.clang-format)"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "Some files drift from .clang-format: run  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i" >&2
  status=1
fi

echo "== Build with warnings as errors, and every test"
run_suite build/test

if [[ "${1:-}" != "--quick" ]]; then
  echo "== The same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  run_suite build/asan -DMORLAVI_SANITIZE=ON

  echo "== Fuzz targets, a few seconds each, over their seeds and kept regression cases"
  export CC=clang CXX=clang++
  run_suite build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLAVI_FUZZ=ON -DMORLAVI_SANITIZE=ON \
    -DMORLAVI_TESTS=OFF -DMORLAVI_DEMO=OFF -DMORLAVI_GUI=OFF
  unset CC CXX
fi

exit $status
