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
    echo "installing:$missing"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}
