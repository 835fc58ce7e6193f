#!/usr/bin/env bash
# Builds everything and runs every test: the native tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz target for a minute, and the Windows tests under Wine on Xvfb
# displays of their own. Ends with one line over every test it ran ("tests: N passed, N failed") and
# exits non-zero on any failure.
#
# Two builds, side by side: a native one with clang (the native tests, dtpack and the fuzz target,
# all under the sanitizers) and the Windows one with mingw-w64; either waits on the other's serial
# steps (a precompiled header, a link) less than alone. The fuzz minute runs beside the Windows
# tests: Wine waits on its server more than it computes. A second run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prelude.sh

start=$(date +%s)
since() { echo "$(( $(date +%s) - $1 )) s"; }

echo "== native build (clang, sanitizers, fuzz target) and Windows build, side by side"
mkdir -p build
native_log=build/native-build.log
native_status=0
build build/check -DSANITIZE=ON -DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug >"$native_log" 2>&1 &
native_pid=$!
build build/win "$windows_toolchain"
echo "Windows build time: $(since "$start")"
wait "$native_pid" || native_status=$?
# The native build's output, shown whole when it failed and as its last line otherwise.
if [ "$native_status" != 0 ]; then cat "$native_log"; echo "native build failed" >&2; exit 1; fi
tail -n 1 "$native_log"
echo "build time: $(since "$start")"

# Each CTest run leaves a JUnit report; the closing line adds them up.
results=$PWD/build/test-results
rm -rf "$results"
mkdir -p "$results"

phase=$(date +%s)
echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
native_tests_status=0
ctest --test-dir build/check --output-on-failure --no-tests=error -j"$jobs" --output-junit "$results/native.xml" ||
    native_tests_status=$?
echo "native test time: $(since "$phase")"

phase=$(date +%s)
echo "== Windows tests under Wine, with the archive table reader fuzzed beside them"
fuzz_log=build/check/fuzz.log
fuzz_status=0
scripts/fuzz.sh build/check 60 >"$fuzz_log" 2>&1 &
fuzz_pid=$!
# Their CTest fixtures start and end three Wine sessions of their own (scripts/wine-session.sh); a
# case that uses a desktop takes a whole session, and may wait for one in a CTest slot: hence the
# slots beyond the cores.
windows_status=0
env -u WINEPREFIX -u DISPLAY ctest --test-dir build/win --output-on-failure --no-tests=error -j"$((jobs + 4))" \
    --output-junit "$results/windows.xml" || windows_status=$?
wait "$fuzz_pid" || fuzz_status=$?
echo "-- fuzzing:"
cat "$fuzz_log"
echo "Windows test and fuzz time: $(since "$phase")"
echo "build and test time: $(since "$start")"

# Every test CTest ran, from its JUnit reports (scripts/count-tests.py), and the fuzz minute as one.
read -r passed failed skipped < <(python3 scripts/count-tests.py "$results/native.xml" "$results/windows.xml")
# The fuzz minute is one test more.
if [ "$fuzz_status" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

[ "$native_tests_status" = 0 ] || echo "native tests failed" >&2
[ "$windows_status" = 0 ] || echo "Windows tests failed" >&2
[ "$fuzz_status" = 0 ] || echo "fuzzing failed" >&2
echo "tests: $passed passed, $failed failed, $skipped skipped"
# A failing run fails even where a report was missing or misread.
[ "$native_tests_status" = 0 ] && [ "$windows_status" = 0 ] && [ "$fuzz_status" = 0 ] && [ "$failed" = 0 ]
