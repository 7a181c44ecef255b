#!/usr/bin/env bash
# Runs one fuzz target for a while over its seeds and its kept regression
# cases, with the markers of fuzz/dicts/<target>.dict when there is one. New
# inputs go to a scratch corpus, never into the source tree; a crashing input
# is kept in the build folder for copying into fuzz/regressions/<target>/.
#   run_target.sh <binary> <target name> <seconds> <source folder>
set -euo pipefail
binary=$1 name=$2 seconds=$3 source=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dirs=("$scratch")
for d in "$source/fuzz/regressions/$name" "$source/fuzz/seeds/$name" "$source/tests/fixtures"; do
  [[ -d "$d" ]] && dirs+=("$d")
done
options=()
[[ -f "$source/fuzz/dicts/$name.dict" ]] && options+=("-dict=$source/fuzz/dicts/$name.dict")
mkdir -p crashes
"$binary" "${options[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=1048576 \
  -artifact_prefix="$PWD/crashes/$name-" -print_final_stats=1 "${dirs[@]}"
