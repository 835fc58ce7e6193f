# Sourced by test.sh and run.sh: installs what the build and the tests need on a Debian machine.
# libgtest-dev is the GoogleTest that the native build's find_package(GTest) finds; googletest is
# its sources, compiled by the Windows build for mingw-w64.
#
# It says one line per step (what it does, and in how long); apt's own output goes to build/apt.log, shown in part when a step fails.
ensure_deps() {
    local packages="cmake ninja-build g++ make libgtest-dev googletest g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xdotool imagemagick clang libclang-rt-14-dev python3 osslsigncode openssl libssl-dev"
    local missing="" p
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -z "$missing" ]; then
        echo "packages: nothing missing"
        return 0
    fi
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
    mkdir -p build
    local log=build/apt.log
    : >"$log"
    apt_step "updating the package lists" "$log" $sudo apt-get update || return 1
    apt_step "installing$missing" "$log" $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing || return 1
}

# apt_step WHAT LOG COMMAND...: one line saying WHAT, the command's output appended to LOG; on a
# failure the end of that output, and where the rest is.
apt_step() {
    local what=$1 log=$2 start
    shift 2
    start=$(date +%s)
    printf 'packages: %s ... ' "$what"
    if ! "$@" >>"$log" 2>&1; then
        echo "failed; the end of apt's output (all of it in $log):" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    echo "done in $(( $(date +%s) - start )) s (apt's output in $log)"
}
