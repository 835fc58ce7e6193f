# Sourced first by test.sh, run.sh and bench/run.sh, from the repository's top folder: installs
# what is missing, loads the Wine session functions, and offers `build DIR [CMAKE ARGS] [-- TARGETS]`,
# which configures (Release unless the arguments say otherwise) and builds one build folder with
# Ninja: it compiles a target's sources as soon as their headers are there, not after the targets
# it links have been linked, so both cores stay busy through the layers' chain.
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
    # A folder already configured with these arguments is not configured again: its build checks
    # by itself whether a CMakeLists or a globbed folder changed and runs CMake only then.
    local stamp="$dir/configured-with" wanted
    wanted=$(printf '%s\n' -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}")
    if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
        rm -f "$stamp"
        # A folder configured before with make is configured anew: CMake keeps one generator a folder.
        if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
            rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
        fi
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}" >/dev/null
        printf '%s\n' "$wanted" >"$stamp"
    fi
    cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

windows_toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
