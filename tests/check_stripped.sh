#!/usr/bin/env bash
# The shipped setup.exe carries no symbol table. The nm to use is the toolchain's (CMake's CMAKE_NM):
# a missing or failing nm fails the check instead of passing it with empty output.
#   tests/check_stripped.sh NM build/win/bin/setup.exe
set -uo pipefail
nm=${1:-} exe=${2:-}
[ -n "$nm" ] && [ -n "$exe" ] || { echo "usage: tests/check_stripped.sh NM EXE" >&2; exit 2; }
command -v "$nm" >/dev/null || { echo "nm not found: '$nm' (install the toolchain's binutils)" >&2; exit 1; }
[ -f "$exe" ] || { echo "no such file: $exe" >&2; exit 1; }
# nm says "no symbols" on its error output for a stripped file and exits 0.
symbols=$("$nm" "$exe") || { echo "$nm could not read $exe" >&2; exit 1; }
if [ -n "$symbols" ]; then
    echo "$exe carries a symbol table ($(printf '%s\n' "$symbols" | wc -l) symbols)" >&2
    exit 1
fi
echo "no symbols in $exe"
