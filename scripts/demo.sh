#!/usr/bin/env bash
# Starts the sample engines on 127.0.0.1 and Morlavi with its http_proxy set
# to them, so the program's fixed engine addresses are answered locally.
#   scripts/demo.sh [build folder]      (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

out=$(mktemp)
"$build/bin/morlavi-sample-engines" --http-streams >"$out" &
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
# The demo's list of sources: the four engines with the two sample API sites
# (JSON and XML) between them. A list already in the program folder is the
# user's and stays as it is.
sources="$build/bin/sources.json"
if [[ ! -e "$sources" ]]; then
  cat >"$sources" <<'JSON'
{"version": 1, "sources": [
  {"key": "zy0", "name": "资源站一", "type": "form", "template": 0, "api": "http://zy0.example", "enabled": true},
  {"key": "zy1", "name": "资源站二", "type": "form", "template": 1, "api": "http://zy1.example", "enabled": true},
  {"key": "demo-json", "name": "示例站", "type": "json", "api": "http://api0.example/api.php/provide/vod/", "enabled": true},
  {"key": "demo-xml", "name": "示例站 XML", "type": "xml", "api": "http://api1.example/api.php/provide/vod/at/xml/", "enabled": true},
  {"key": "zy2", "name": "资源站三", "type": "form", "template": 2, "api": "http://zy2.example", "enabled": true},
  {"key": "zy3", "name": "资源站四", "type": "form", "template": 3, "api": "http://zy3.example", "enabled": true}
]}
JSON
  echo "Wrote the demo's list of sources to $sources."
elif ! grep -q 'api0\.example' "$sources"; then
  echo "Keeping your $sources: add the sample API sites (api0.example, api1.example) in 资源站 to see them."
fi
echo "Sample engines at $address. Try the keyword 西游记 (or xiyouji)."
http_proxy="$address" HTTP_PROXY="$address" no_proxy= NO_PROXY= "$build/bin/morlavi"
