#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ=ON build for the given seconds each, from the seed corpus in
# tests/fuzz/corpus/<target>; new inputs go to a scratch folder, never into the repository.
#   scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1 seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for target in "$build"/*_fuzz; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    "$target" -max_total_time="$seconds" -rss_limit_mb=256 -malloc_limit_mb=64 -timeout=5 \
        "$scratch" "$root/tests/fuzz/corpus/$name" 2>"$scratch.log" || { tail -50 "$scratch.log"; exit 1; }
    tail -1 "$scratch.log"
    rm -rf "$scratch" "$scratch.log"
done
[ "$found" = 1 ] || echo "no fuzz targets built"
