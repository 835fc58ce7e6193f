# Sourced by test.sh and run.sh: installs what the build and the tests need on a Debian machine.
# libgtest-dev is the GoogleTest that the native build's find_package(GTest) finds; googletest is
# its sources, compiled by the Windows build for mingw-w64.
ensure_deps() {
    local packages="cmake g++ make libgtest-dev googletest g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xdotool imagemagick clang libclang-rt-14-dev python3 osslsigncode openssl libssl-dev"
    local missing="" p
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        # A minimal Debian may have no sudo: say what to run instead of failing on a missing command.
        command -v sudo >/dev/null 2>&1 || {
            echo "these packages are missing and installing them needs root; run as root:" >&2
            echo "  apt-get update && apt-get install -y$missing" >&2
            return 1
        }
        sudo="sudo"
    fi
    echo "installing:$missing"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}
