#!/usr/bin/env bash
# Builds setup.exe as Release twice from one commit, in two folders of different names, and checks
# that the two files are byte-identical, name no build folder and carry no symbol table.
#   scripts/check-reproducible.sh [COMMIT]    (default HEAD; prints one sha256sum line per build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in first second-build; do
    mkdir -p "$work/$side/src"
    git -C "$root" archive "$commit" | tar -x -C "$work/$side/src"
    cmake -S "$work/$side/src" -B "$work/$side/build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$work/$side/src/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$work/$side/build" -j"$(nproc)" --target setup >/dev/null
done
cd "$work"
sha256sum first/build/bin/setup.exe second-build/build/bin/setup.exe
status=0
cmp first/build/bin/setup.exe second-build/build/bin/setup.exe || status=1
if strings -a first/build/bin/setup.exe | grep -F "$work"; then
    echo "setup.exe names its build folder"; status=1
fi
nm=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' first/build/CMakeCache.txt)
bash "$root/tests/check_stripped.sh" "$nm" first/build/bin/setup.exe || status=1
exit $status
