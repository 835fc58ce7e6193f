#!/usr/bin/env bash
# Runs one Windows program under Wine in a Wine session: the one in the environment (WINEPREFIX,
# DISPLAY, as test.sh and run.sh set them), else the one that the session file names
# (`--session FILE`, written by the CTest fixture that scripts/wine-session.sh starts).
#   wine-run.sh [--session FILE] program.exe [arguments]
# Output goes through files: Wine's background processes would keep a pipe open and hang CTest.
session=
if [ "${1:-}" = "--session" ]; then
    session=$2
    shift 2
fi
if { [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; } && [ -n "$session" ] && [ -f "$session" ]; then
    # shellcheck disable=SC1090
    source "$session"
fi
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: no Wine session; run the tests with ctest (its fixture starts one) or ./test.sh" >&2
    exit 2
fi
export WINEDEBUG=${WINEDEBUG:--all} LC_ALL=${LC_ALL:-C.UTF-8}
out=$(mktemp); err=$(mktemp)
wine "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"; cat "$err" >&2
rm -f "$out" "$err"
[ $rc -eq 0 ] || echo "wine-run.sh: $(basename "$1") ended with status $rc" >&2
exit $rc
