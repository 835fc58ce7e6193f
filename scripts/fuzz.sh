#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ=ON build for the given seconds each, from the seed corpus in
# tests/fuzz/corpus/<target>; new inputs go to a scratch folder, never into the repository. An input
# that fails is kept as BUILD_DIR/<target>-crash-* (or -leak-, -timeout-, -oom-) to reproduce with
#   BUILD_DIR/<target> BUILD_DIR/<target>-crash-...
#   scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
found=0
for target in "$build"/*_fuzz; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    mkdir -p "$scratch/$name"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=256 -malloc_limit_mb=64 -timeout=5 \
            -artifact_prefix="$build/$name-" \
            "$scratch/$name" "$root/tests/fuzz/corpus/$name" >"$scratch/$name.log" 2>&1; then
        tail -50 "$scratch/$name.log"
        echo "$name failed; the input is kept as $build/$name-*" >&2
        exit 1
    fi
    echo "$name: $(tail -1 "$scratch/$name.log")"
done
[ "$found" = 1 ] || { echo "no fuzz targets in $build" >&2; exit 1; }
