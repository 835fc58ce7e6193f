#!/usr/bin/env bash
# Builds everything and runs every test: native (also under ASan/UBSan), the fuzz target for a short
# while, and the Windows tests under Wine on an Xvfb display. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/wine-session.sh
ensure_deps

jobs=$(nproc)
start=$(date +%s)
configure() { cmake -S . -B "$1" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "${@:2}" >/dev/null; }

echo "== native build"
configure build/native
cmake --build build/native -j"$jobs"
echo "== native build with sanitizers"
configure build/sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/sanitize -j"$jobs"
echo "== fuzz build"
configure build/fuzz -DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/fuzz -j"$jobs"
echo "== Windows build"
configure build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build/win -j"$jobs"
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
