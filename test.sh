#!/usr/bin/env bash
# Builds everything and runs every test: native (also under ASan/UBSan), the fuzz target for a short
# while, and the Windows tests under Wine on an Xvfb display. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prelude.sh

start=$(date +%s)
echo "== native build"
build build/native
echo "== native build with sanitizers"
build build/sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== fuzz build"
build build/fuzz -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== Windows build"
build build/win "$windows_toolchain"
echo "build time: $(( $(date +%s) - start )) s"

echo "== native tests"
ctest --test-dir build/native --output-on-failure -j"$jobs"
echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
echo "== fuzzing the archive table reader"
scripts/fuzz.sh build/fuzz 60

echo "== Windows tests under Wine"
trap wine_session_stop EXIT
wine_session_start
ctest --test-dir build/win --output-on-failure
echo "build and test time: $(( $(date +%s) - start )) s"
