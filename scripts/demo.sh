#!/usr/bin/env bash
# Starts the sample engines on 127.0.0.1 and Morlavi with its http_proxy set
# to them, so the program's fixed engine addresses are answered locally.
#   scripts/demo.sh [build folder]      (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

out=$(mktemp)
"$build/bin/morlavi-sample-engines" >"$out" &
engines=$!
trap 'kill $engines 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
  [[ -s "$out" ]] && break
  sleep 0.05
done
address=$(head -n 1 "$out")
if [[ -z "$address" ]]; then
  echo "The sample engines did not start." >&2
  exit 1
fi
echo "Sample engines at $address. Try the keyword 西游记 (or xiyouji)."
http_proxy="$address" HTTP_PROXY="$address" no_proxy= NO_PROXY= "$build/bin/morlavi"
