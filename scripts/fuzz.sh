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
# ASan keeps up to 256 MiB of freed memory in quarantine by default, which alone brings a long run
# to the 256 MiB limit that is there to catch the reader's own growth; 16 MiB still catches a use
# after free of any recent input.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# A fuzzer that stops at its limit while the leak check at its exit holds the other threads can
# hang; the time allowed beyond the run turns that into a failure.
limit=$((seconds + 120))
found=0
for target in "$build"/*_fuzz; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    mkdir -p "$scratch/$name"
    rc=0
    timeout --kill-after=10 "$limit" "$target" -max_total_time="$seconds" -rss_limit_mb=256 -malloc_limit_mb=64 \
        -timeout=5 -artifact_prefix="$build/$name-" \
        "$scratch/$name" "$root/tests/fuzz/corpus/$name" >"$scratch/$name.log" 2>&1 || rc=$?
    if [ "$rc" != 0 ]; then
        tail -50 "$scratch/$name.log"
        [ "$rc" = 124 ] || [ "$rc" = 137 ] && echo "$name did not end within $limit s" >&2
        echo "$name failed; the input is kept as $build/$name-*" >&2
        exit 1
    fi
    echo "$name: $(tail -1 "$scratch/$name.log")"
done
[ "$found" = 1 ] || { echo "no fuzz targets in $build" >&2; exit 1; }
