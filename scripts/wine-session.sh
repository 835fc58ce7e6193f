#!/usr/bin/env bash
# One Wine prefix and one Xvfb display of a run's own.
#
# Sourced (test.sh, run.sh, the benchmarks):
#   wine_session_start    sets WINEPREFIX, DISPLAY, WINEDEBUG, LC_ALL and starts Xvfb and a prefix
#   wine_session_stop     ends this prefix's Wine server and the display, removes the prefix
#
# Run as a program (the CTest fixture of the Windows tests):
#   wine-session.sh start FILE   starts a session and writes its variables to FILE, where
#                                wine-run.sh finds them; a session that FILE still names is ended first.
#                                Its prefix is a copy of one made once beside FILE (wine-template/), so
#                                the sessions of a test run, and of the runs after it, boot Wine once
#   wine-session.sh stop FILE    ends the session that FILE names and removes FILE

# wine_session_start [TEMPLATE]: with TEMPLATE, a folder, the prefix is a copy of TEMPLATE/prefix,
# made there first if it is not there yet.
wine_session_start() {
    local template=${1:-}
    export WINEDEBUG=-all LC_ALL=C.UTF-8 WINEARCH=win64
    WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/installer-wine.XXXXXX")
    export WINEPREFIX="$WINE_SESSION_DIR/prefix"

    # Xvfb picks a free display number itself, so parallel runs never collide. Its output and
    # input are files: a caller that waits for its pipes to close (CTest) must not wait for it.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WINE_SESSION_DIR/display" \
        >"$WINE_SESSION_DIR/xvfb.log" 2>&1 </dev/null &
    WINE_SESSION_XVFB=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$WINE_SESSION_DIR/display" ] && break
        sleep 0.1
    done
    [ -s "$WINE_SESSION_DIR/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"

    if [ -n "$template" ]; then
        wine_prefix_template "$template" && cp -a "$template/prefix" "$WINEPREFIX" || return 1
    else
        wine_prefix_make "$WINE_SESSION_DIR/wineboot.log"
    fi
    echo "wine session: prefix $WINEPREFIX, display $DISPLAY"
}

# Boots a new prefix at WINEPREFIX on DISPLAY, with a virtual desktop, and ends its server. LOG gets
# Wine's output.
wine_prefix_make() {
    local log=$1
    # Output goes to files: Wine's background processes keep inherited pipes open.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$log" 2>&1 </dev/null
    # A virtual desktop: windows get title bars, focus returns after a box closes, no 2 s waits.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >>"$log" 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >>"$log" 2>&1 </dev/null
    wineserver -k; wineserver -w
}

# Makes TEMPLATE/prefix once; a session that finds another making it waits for that one. A
# template left half-made by an interrupted run has no "ready" mark and is made again.
wine_prefix_template() {
    local template=$1
    mkdir -p "$template"
    (
        exec 8>"$template.lock"
        flock 8
        [ -f "$template/ready" ] && exit 0
        rm -rf "$template/prefix"
        export WINEPREFIX="$template/prefix"
        wine_prefix_make "$template/wineboot.log" 8>&- || exit 1
        touch "$template/ready"
    )
}

wine_session_stop() {
    [ -n "${WINE_SESSION_DIR:-}" ] || return 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    # The display server is ended by its id, and only while that id is still our Xvfb: a session
    # file left by an interrupted run may name an id that the system has given to another process.
    if [ -n "${WINE_SESSION_XVFB:-}" ] && grep -qa Xvfb "/proc/$WINE_SESSION_XVFB/cmdline" 2>/dev/null; then
        kill "$WINE_SESSION_XVFB" 2>/dev/null
        # Not a child when the session was started by another process (the CTest fixture).
        wait "$WINE_SESSION_XVFB" 2>/dev/null ||
            for _ in $(seq 1 50); do kill -0 "$WINE_SESSION_XVFB" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$WINE_SESSION_DIR"
    WINE_SESSION_DIR=
}

# Loads the session that `file` names into this shell (WINEPREFIX, DISPLAY, ...).
wine_session_load() {
    # shellcheck disable=SC1090
    [ -f "$1" ] && source "$1"
}

wine_session_main() {
    local command=${1:-} file=${2:-}
    [ -n "$file" ] || { echo "usage: wine-session.sh start|stop FILE" >&2; return 2; }
    case $command in
    start)
        if wine_session_load "$file"; then
            (wine_session_stop)
            rm -f "$file"
        fi
        wine_session_start "$(dirname "$file")/wine-template" || { wine_session_stop; return 1; }
        # Keep the Wine server up for the whole session, so that each test program does not
        # start it and the desktop again. Its input and output are files, as above.
        wineserver -p >/dev/null 2>&1 </dev/null
        mkdir -p "$(dirname "$file")"
        {
            printf 'export WINEPREFIX=%q DISPLAY=%q WINEDEBUG=-all LC_ALL=C.UTF-8 WINEARCH=win64\n' "$WINEPREFIX" "$DISPLAY"
            printf 'WINE_SESSION_DIR=%q WINE_SESSION_XVFB=%q\n' "$WINE_SESSION_DIR" "$WINE_SESSION_XVFB"
        } >"$file.tmp"
        mv "$file.tmp" "$file"
        ;;
    stop)
        wine_session_load "$file" || return 0
        wine_session_stop
        rm -f "$file"
        ;;
    *)
        echo "usage: wine-session.sh start|stop FILE" >&2
        return 2
        ;;
    esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    wine_session_main "$@"
fi
