#!/usr/bin/env bash
# Builds a release of Morlavi and starts it.
#   scripts/run.sh          the program, talking to the real engines
#   scripts/run.sh --demo   the program against the bundled sample engines on 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMORLAVI_TESTS=OFF -DMORLAVI_DEMO=ON >/dev/null
cmake --build build/release -j"$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Morlavi is built (build/release/bin/morlavi), but there is no display to show its window on." >&2
  echo "Run this command from a desktop session, or give it a virtual display:" >&2
  echo "  apt-get install -y xvfb && xvfb-run -a bash scripts/run.sh ${*:-}" >&2
  exit 2
fi

if [[ "${1:-}" == "--demo" ]]; then
  exec bash scripts/demo.sh build/release
fi
exec build/release/bin/morlavi
