# Sourced first by test.sh, run.sh and bench/run.sh, from the repository's top folder: installs
# what is missing, loads the Wine session functions, and offers `build DIR [CMAKE ARGS] [-- TARGETS]`,
# which configures (Release unless the arguments say otherwise) and builds one build folder.
source scripts/deps.sh
source scripts/wine-session.sh
ensure_deps

jobs=$(nproc)

build() {
    local dir=$1 args=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    for t in "$@"; do targets+=(--target "$t"); done
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${args[@]}" >/dev/null
    cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

windows_toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
