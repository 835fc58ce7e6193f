#!/usr/bin/env bash
# Runs one Windows program under Wine in a Wine session: the one in the environment (WINEPREFIX,
# DISPLAY, as test.sh and run.sh set them), else the one that the session file names
# (`--session FILE`, written by the CTest fixture that scripts/wine-session.sh starts).
#   wine-run.sh [--session FILE] program.exe [arguments]
# Output goes through files: Wine's background processes would keep a pipe open and hang CTest.
#   wine-run.sh --any-session FILE... -- program.exe [arguments]
#                                takes the first of these sessions that no other such run holds, and
#                                holds it until the program ends: a case that needs a session's
#                                desktop and machine to itself waits only until either is free.
session=
if [ "${1:-}" = "--session" ]; then
    session=$2
    shift 2
elif [ "${1:-}" = "--any-session" ]; then
    shift
    candidates=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do candidates+=("$1"); shift; done
    shift
    # The lock is this script's open file 9, closed for Wine below: a Windows process that outlives
    # the case (Wine starts some on demand) must not keep the session held.
    while [ -z "$session" ]; do
        for candidate in "${candidates[@]}"; do
            exec 9>"$candidate.lock"
            if flock -n 9; then session=$candidate; break; fi
            exec 9>&-
        done
        [ -n "$session" ] || sleep 0.2
    done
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
wine "$@" >"$out" 2>"$err" </dev/null 9>&-
rc=$?
cat "$out"; cat "$err" >&2
rm -f "$out" "$err"
[ $rc -eq 0 ] || echo "wine-run.sh: $(basename "$1") ended with status $rc" >&2
exit $rc
