#!/usr/bin/env bash
# Runs one Windows program under Wine in the session that test.sh started (WINEPREFIX, DISPLAY).
# Output goes through files: Wine's background processes would keep a pipe open and hang CTest.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: no Wine session; run the tests through ./test.sh" >&2
    exit 2
fi
out=$(mktemp); err=$(mktemp)
wine "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"; cat "$err" >&2
rm -f "$out" "$err"
exit $rc
