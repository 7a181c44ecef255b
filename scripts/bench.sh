#!/usr/bin/env bash
# Builds a release with the benchmarks and runs every one of them. Each prints
# one line per figure: its name, the figure, the goal, and "ok" or "short".
#   scripts/bench.sh [build folder]      (default: build/bench)
# Every figure is printed; the script then fails when a benchmark failed or
# any figure is "short".
# Every window benchmark runs twice, drawn offscreen and on an X server
# (Xvfb, with the CJK font installed), and each of its figures is reported
# from the worse of the two runs, marked "[offscreen]" or "[xvfb]"; the
# player's, which needs OpenGL, only runs on the X server. The
# figures are medians of several runs, since the machine may be busy with
# other work.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/bench}

bash scripts/deps.sh --bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORLAVI_BENCH=ON -DMORLAVI_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
# The benchmarks that draw windows.
windows=" startup memory responsiveness big_lists many_sources merging "
# The built-in player draws with OpenGL, which the offscreen platform does
# not offer: its benchmark runs on the X server only.
xvfb_only=" player "

# Of the lines of two runs of one benchmark, each figure from the worse run:
# "short" before "ok", then the larger figure (its first number, less the idle
# figure where it has one: every goal bounds a figure from above).
worse() {
  awk '
    function amount(line,   value, rest) {
      value = line; sub(/^[^ ]+ [+]?/, "", value); value += 0
      if (match(line, /\(idle [0-9.]+/)) { rest = substr(line, RSTART + 6, RLENGTH - 6); value -= rest }
      return value
    }
    function badness(line) { return (line ~ / short$/ ? 1e12 : 0) + amount(line) }
    {
      tag = FILENAME ~ /xvfb$/ ? "[xvfb]" : "[offscreen]"
      line = $0; sub(/ goal/, " " tag " goal", line)
      if (!($1 in best)) { order[++count] = $1; best[$1] = line; score[$1] = badness($0) }
      else if (badness($0) > score[$1]) { best[$1] = line; score[$1] = badness($0) }
    }
    END { for (i = 1; i <= count; ++i) print best[order[i]] }
  ' "$@"
}

echo "machine: $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)" >&2
status=0
out=$(mktemp -d)
touch "$out/figures"
for bench in "$dir"/bench/bench_*; do
  [[ -f "$bench" && -x "$bench" ]] || continue
  name=$(basename "$bench")
  name=${name#bench_}
  if [[ "$xvfb_only" == *" $name "* ]]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" >"$out/$name.xvfb" \
      || { echo "bench_$name failed under Xvfb" >&2; status=1; }
    worse "$out/$name.xvfb" | tee -a "$out/figures"
    continue
  fi
  if [[ "$windows" != *" $name "* ]]; then
    QT_QPA_PLATFORM=offscreen "$bench" | tee -a "$out/figures" || { echo "bench_$name failed" >&2; status=1; }
    continue
  fi
  QT_QPA_PLATFORM=offscreen "$bench" >"$out/$name.offscreen" \
    || { echo "bench_$name failed offscreen" >&2; status=1; }
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" >"$out/$name.xvfb" \
    || { echo "bench_$name failed under Xvfb" >&2; status=1; }
  worse "$out/$name.offscreen" "$out/$name.xvfb" | tee -a "$out/figures"
done
short=$(grep -c ' short$' "$out/figures" || true)
if ((short > 0)); then
  echo "$short figure(s) short of their goal" >&2
  status=1
fi
rm -rf "$out"
exit $status
