#!/usr/bin/env bash
# Builds a release with the benchmarks and runs every one of them. Each prints
# one line per figure: its name, the figure, the goal, and "ok" or "short".
#   scripts/bench.sh [build folder]      (default: build/bench)
# The windows are drawn offscreen; no display is needed. The figures are
# medians of five runs, since the machine may be busy with other work.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/bench}

bash scripts/deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORLAVI_BENCH=ON -DMORLAVI_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null

export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

echo "machine: $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)" >&2
status=0
for bench in "$dir"/bench/bench_*; do
  [[ -f "$bench" && -x "$bench" ]] || continue
  "$bench" || { echo "$(basename "$bench") failed" >&2; status=1; }
done
exit $status
