# Sourced by test.sh, run.sh and the benchmarks: one Wine prefix and one Xvfb display of this run's
# own, torn down by wine_session_stop (also on failure, through the caller's trap).
#   wine_session_start    sets WINEPREFIX, DISPLAY, WINEDEBUG, LC_ALL and starts Xvfb and a prefix
#   wine_session_stop     ends this prefix's Wine server and the display, removes the prefix

wine_session_start() {
    export WINEDEBUG=-all LC_ALL=C.UTF-8 WINEARCH=win64
    WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/installer-wine.XXXXXX")
    export WINEPREFIX="$WINE_SESSION_DIR/prefix"

    # Xvfb picks a free display number itself, so parallel runs never collide.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WINE_SESSION_DIR/display" \
        >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
    WINE_SESSION_XVFB=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$WINE_SESSION_DIR/display" ] && break
        sleep 0.1
    done
    [ -s "$WINE_SESSION_DIR/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"

    # Output goes to files: Wine's background processes keep inherited pipes open.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1 </dev/null
    # A virtual desktop: windows get title bars, focus returns after a box closes, no 2 s waits.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f \
        >>"$WINE_SESSION_DIR/wineboot.log" 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f \
        >>"$WINE_SESSION_DIR/wineboot.log" 2>&1 </dev/null
    wineserver -k; wineserver -w
    echo "wine session: prefix $WINEPREFIX, display $DISPLAY"
}

wine_session_stop() {
    [ -n "${WINE_SESSION_DIR:-}" ] || return 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    [ -n "${WINE_SESSION_XVFB:-}" ] && kill "$WINE_SESSION_XVFB" 2>/dev/null
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
    rm -rf "$WINE_SESSION_DIR"
    WINE_SESSION_DIR=
}
