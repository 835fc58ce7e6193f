#!/usr/bin/env bash
# Builds everything and runs every test: the native tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz target for a minute, and the Windows tests under Wine on an
# Xvfb display of their own. Exits non-zero on any failure.
#
# Two builds: one native build with clang (the native tests, dtpack and the fuzz target, all under
# the sanitizers and the fuzzer's coverage), one Windows build with mingw-w64. The fuzz minute runs
# beside the Windows tests: Wine waits on its server more than it computes.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prelude.sh

phase_start=0
phase() { phase_start=$(date +%s); echo "== $1"; }
phase_end() { echo "$1: $(( $(date +%s) - phase_start )) s"; }

start=$(date +%s)
phase "native build (clang, sanitizers, fuzz target)"
build build/check -DSANITIZE=ON -DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase_end "native build time"
phase "Windows build"
build build/win "$windows_toolchain"
phase_end "Windows build time"
echo "build time: $(( $(date +%s) - start )) s"

phase "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/check --output-on-failure -j"$jobs"
phase_end "native test time"

phase "Windows tests under Wine, and fuzzing the archive table reader beside them"
# The fuzzer's output goes to a file, shown after the Windows tests, so the two do not interleave.
fuzz_log=build/check/fuzz.log
scripts/fuzz.sh build/check 60 >"$fuzz_log" 2>&1 &
fuzz_pid=$!
# The Windows tests' CTest fixture starts and ends a Wine session of their own
# (scripts/wine-session.sh); tests that use the desktop take turns, the others run beside them.
windows_status=0
env -u WINEPREFIX -u DISPLAY ctest --test-dir build/win --output-on-failure -j"$((jobs + 1))" || windows_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
echo "-- fuzzing:"
cat "$fuzz_log"
phase_end "Windows test and fuzz time"
echo "build and test time: $(( $(date +%s) - start )) s"
[ "$windows_status" = 0 ] || { echo "Windows tests failed" >&2; exit 1; }
[ "$fuzz_status" = 0 ] || { echo "fuzzing failed" >&2; exit 1; }
