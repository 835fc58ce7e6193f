#!/usr/bin/env bash
# Builds what the demo needs (dtpack for this machine, setup.exe), packs the demo update under
# examples/ with a payload of 960 files (45 MiB, so that the progress page stays
# up long enough to be seen) and bundles it with setup.exe into one file, build/demo/app/Update.exe
# (dtpack bundle, as a vendor ships it), which it runs under Wine (on Windows, run that directly). With a display, you drive the wizard yourself.
# Without one (or with HEADLESS=1) it runs on a private Xvfb display, walks through the wizard with
# real keystrokes, saves a screenshot of each page under build/demo/ and prints the files installed;
# then it starts setup.exe once more beside a damaged archive (the folder way of shipping) and
# shoots the error box and the finish page of an update that was not completed. Every step waits for what the window shows, read back from
# its controls by a small helper (tests/helpers/wait_for_window.cpp), not for a fixed time.
# Both runs' statuses are printed; the exit status is Update.exe's own of the first run, the one over
# the sound archives, whatever it is (1 instead of 0 when the second run did not fail with 1).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prelude.sh

# dtpack for this machine, without the native tests; setup.exe and the window helper for Windows.
build build/native -- dtpack
build build/win "$windows_toolchain" -- setup wait_for_window

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/app" "$demo/release"
# The payload: 960 files of 48 KiB, each different (identical contents are stored once; an archive
# holds at most 1024 files).
mkdir -p "$demo/payload/Data"
head -c $((960 * 48 * 1024)) /dev/urandom >"$demo/payload.bin"
split -b 48k -a 3 -d --additional-suffix=.dat "$demo/payload.bin" "$demo/payload/Data/part-"
rm "$demo/payload.bin"
scripts/pack-demo.sh build/native/dtpack "$demo/release" --tree "$demo/payload" --prefix '%InstallDir%'
# One file to run: setup.exe carrying the update.
build/native/dtpack bundle --setup build/win/bin/setup.exe --out "$demo/app/Update.exe" "$demo/release"

headless=${HEADLESS:-}
[ -z "${DISPLAY:-}" ] && headless=1

if [ -z "$headless" ]; then
    # Your own display: a prefix of the demo's own in which the program looks installed.
    export WINEPREFIX="$demo/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap"
    touch "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/velmoramap.exe"
    status=0
    wine "$demo/app/Update.exe" || status=$?
    echo "Update.exe ended with status $status"
    find "$WINEPREFIX/drive_c/Program Files/Korlund" -type f | sort | sed -n '1,20p'
    exit "$status"
fi

trap wine_session_stop EXIT
wine_session_start
mkdir -p "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap"
touch "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/velmoramap.exe"
cp build/win/bin/wait_for_window.exe "$demo/"

# Waits until a window shows the text (see tests/helpers/wait_for_window.cpp); fails the demo if not.
wait_for() {
    wine "$demo/wait_for_window.exe" "$@" >/dev/null 2>&1 </dev/null ||
        { echo "no window showed \"$1\" ${2:-} in time" >&2; exit 1; }
}
# Each page is shot; a picture that was not written fails the demo.
shot() {
    import -window root "$demo/$1.png"
    [ -s "$demo/$1.png" ] || { echo "no screenshot build/demo/$1.png" >&2; exit 1; }
    echo "screenshot: build/demo/$1.png"
}
desktop_focus() {
    local id
    id=$(xdotool search --name 'Wine desktop' | head -n1)
    [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null || true
}
key() { desktop_focus; xdotool key --delay 80 "$@"; }
# Starts a program (setup.exe unless a third argument names another) in a folder in the background;
# its status, whatever it is, goes to a file (the subshell inherits set -e, so a non-zero status
# must not end it before it is written).
start_setup() {
    rm -f "$demo/setup.status"
    (cd "$1" && { code=0; wine "${3:-setup.exe}" >"$2" 2>&1 </dev/null || code=$?; echo "$code" >"$demo/setup.status"; }) &
    setup_job=$!
}
# Waits for the started setup.exe to end (in this shell: a subshell cannot wait for it) and sets
# setup_code to its status; a run that left none fails the demo.
wait_for_setup() {
    wait "$setup_job" || true
    setup_code=$(cat "$demo/setup.status" 2>/dev/null) || true
    [[ "$setup_code" =~ ^[0-9]+$ ]] || { echo "setup.exe in $1 left no exit status" >&2; exit 1; }
}

touch "$demo/started"
start_setup "$demo/app" "$demo/setup.log" Update.exe
wait_for "Добро пожаловать в мастер обновления."
shot 1-welcome
key Return            # "Далее": the settings page, the focus in the path field
wait_for "Укажите путь к установленным программам:"
shot 2-settings
key Return            # Enter in the path field presses "Начать"
wait_for "Процесс обновления."
# Some files written, so that the gauge shows progress.
target="$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/Data"
for _ in $(seq 1 1000); do
    [ "$(find "$target" -maxdepth 1 -name 'part-*.dat' 2>/dev/null | wc -l)" -ge 300 ] && break
    sleep 0.01
done
shot 3-progress
wait_for "Закрыть" 120000
shot 4-finish
key Return            # "Закрыть"
wait_for_setup build/demo/app
status=$setup_code
echo "Update.exe ended with status $status"
echo "files installed:"
(cd "$WINEPREFIX/drive_c" && find "Program Files/Korlund" windows -newer "$demo/started" -type f | sort |
    awk '/\/Data\/part-/ { parts++; next } { print } END { print "... and " parts " payload files under VelmoraMap/Data" }')

# A second start beside a damaged download (the archive cut short): the error box, then
# the finish page of an update that was not completed.
damaged=$demo/damaged
mkdir -p "$damaged"
cp build/win/bin/setup.exe "$damaged/"
head -c 64 "$demo/release/UpdatesMap.dt" >"$damaged/UpdatesMap.dt"
start_setup "$damaged" "$demo/setup-damaged.log"
wait_for "Добро пожаловать в мастер обновления."
key Return            # "Далее"
wait_for "Укажите путь к установленным программам:"
key Return            # "Начать": the archive is checked before anything is written
wait_for "Ошибка"
shot 5-error
key Return            # "OK" in the error box
wait_for "Ошибка" --gone
wait_for "Обновление не завершено."
shot 6-finish-not-completed
key Return            # "Закрыть"
wait_for_setup build/demo/damaged
damaged_status=$setup_code
echo "setup.exe beside the damaged archive ended with status $damaged_status"
# The demo ends with the first run's status, whatever it is; the second run must have failed (1).
if [ "$damaged_status" != 1 ]; then
    echo "expected status 1 (a failure) beside the damaged archive, got $damaged_status" >&2
    [ "$status" != 0 ] || exit 1
fi
exit "$status"
