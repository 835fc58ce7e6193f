#!/usr/bin/env bash
# Faults that need the Linux side: a drive that fills up and a read-only one. Mounts a tmpfs of
# 1 MiB, makes it a Wine drive, adds a read-only view of it as a second drive, runs the tests
# that use them (disabled in the plain run of the program) and takes both away on every way out.
#   mounted_drives.sh <Wine session file> <win_tests.exe>
# The session is the one in the environment, else the one the file names (the CTest fixture's).
# Mounting needs root: elsewhere the test is skipped (exit 77) with the reason.
set -u
session=$1
program=$2
scripts=$(cd "$(dirname "$0")/../../../scripts" && pwd)
if { [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; } && [ -f "$session" ]; then
    # shellcheck disable=SC1090
    source "$session"
fi
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "no Wine session: run the tests with ctest, whose fixture starts one" >&2
    exit 2
fi
if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: mounting a small file system needs root"
    exit 77
fi

# Two drive letters that the prefix does not use yet.
letters=()
for letter in t u v w x y; do
    [ -e "$WINEPREFIX/dosdevices/$letter:" ] || [ -L "$WINEPREFIX/dosdevices/$letter:" ] || letters+=("$letter")
done
if [ ${#letters[@]} -lt 2 ]; then
    echo "SKIPPED: no free drive letters in the Wine prefix"
    exit 77
fi
small=${letters[0]}
readonly_drive=${letters[1]}

work=$(mktemp -d "${TMPDIR:-/tmp}/faults-drives.XXXXXX")
cleanup() {
    rm -f "$WINEPREFIX/dosdevices/$small:" "$WINEPREFIX/dosdevices/$readonly_drive:"
    if mountpoint -q "$work/readonly"; then umount "$work/readonly" || umount -l "$work/readonly"; fi
    if mountpoint -q "$work/small"; then umount "$work/small" || umount -l "$work/small"; fi
    rm -f "$work/run.log"
    rmdir "$work/readonly" "$work/small" "$work" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$work/small" "$work/readonly"
if ! mount -t tmpfs -o size=1m,mode=0755 faults-small "$work/small" 2>"$work/mount.log"; then
    echo "SKIPPED: mounting a tmpfs failed: $(cat "$work/mount.log")"
    rm -f "$work/mount.log"
    exit 77
fi
rm -f "$work/mount.log"
if ! mount --bind "$work/small" "$work/readonly" || ! mount -o remount,bind,ro "$work/readonly"; then
    echo "SKIPPED: a read-only view of the tmpfs could not be mounted"
    exit 77
fi
ln -s "$work/small" "$WINEPREFIX/dosdevices/$small:"
ln -s "$work/readonly" "$WINEPREFIX/dosdevices/$readonly_drive:"
echo "small drive ${small^^}: = $work/small (1 MiB), read-only drive ${readonly_drive^^}: = $work/readonly"

# Through a file: Wine's background processes may keep a pipe open.
FAULTS_SMALL_DRIVE="${small^^}:" FAULTS_READONLY_DRIVE="${readonly_drive^^}:" \
    "$scripts/wine-run.sh" "$program" --gtest_also_run_disabled_tests --gtest_filter='MountedDrive.*' \
    >"$work/run.log" 2>&1
status=$?
cat "$work/run.log"
# A filter that selects nothing passes too: the tests must have run.
if [ $status -eq 0 ] && ! grep -q '^\[  PASSED  \] [1-9][0-9]* test' "$work/run.log"; then
    echo "no MountedDrive test ran" >&2
    status=1
fi
exit $status
