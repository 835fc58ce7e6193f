#!/usr/bin/env bash
# Builds everything, packs the demo update under examples/ and runs setup.exe beside it under Wine
# (on Windows, run build/bin/setup.exe directly). With a display, you drive the wizard yourself.
# Without one (or with HEADLESS=1) it runs on a private Xvfb display, walks through the wizard with
# real keystrokes, saves a screenshot of each page under build/demo/ and prints the files installed;
# then it starts once more beside a damaged archive and shoots the error box and the finish page
# of an update that was not completed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prelude.sh

build build/native
build build/win "$windows_toolchain" -- setup dtpack

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/app"
cp build/win/bin/setup.exe "$demo/app/"
# A payload large enough for the progress page to be seen.
mkdir -p "$demo/payload/Data"
head -c $((1024 * 1024 * 1024)) /dev/zero >"$demo/payload/Data/demo-payload.bin"
scripts/pack-demo.sh build/native/dtpack "$demo/app" --tree "$demo/payload" --prefix '%InstallDir%'

headless=${HEADLESS:-}
[ -z "${DISPLAY:-}" ] && headless=1

if [ -z "$headless" ]; then
    # Your own display: a prefix of the demo's own in which the program looks installed.
    export WINEPREFIX="$demo/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap"
    touch "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/velmoramap.exe"
    wine "$demo/app/setup.exe"
    echo "setup.exe ended with status $?"
    find "$WINEPREFIX/drive_c/Program Files/Korlund" -type f | sort
    exit 0
fi

trap wine_session_stop EXIT
wine_session_start
mkdir -p "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap"
touch "$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/velmoramap.exe"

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
# Waits a while for the started setup.exe to end and says how it ended.
ended_status() {
    for _ in $(seq 1 50); do
        [ -f "$demo/setup.status" ] && break
        sleep 0.2
    done
    echo "$1 ended with status $(cat "$demo/setup.status" 2>/dev/null || echo '(still running)')"
}

touch "$demo/started"
(cd "$demo/app" && wine setup.exe >"$demo/setup.log" 2>&1; echo $? >"$demo/setup.status") &
for _ in $(seq 1 100); do
    xdotool search --name 'Wine desktop' >/dev/null 2>&1 && break
    sleep 0.2
done
sleep 3
shot 1-welcome
key Return            # "Далее": the settings page, the focus in the path field
sleep 1.5
shot 2-settings
key Return            # Enter in the path field presses "Начать"
# The progress page is on screen while the payload's temporary file grows.
target="$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap/Data"
for _ in $(seq 1 600); do
    # Some of it written, so that the gauge shows progress.
    [ -n "$(find "$target" -maxdepth 1 -name '~demo-payload.bin*' -size +100M 2>/dev/null)" ] && break
    sleep 0.02
done
shot 3-progress
for _ in $(seq 1 300); do
    [ -f "$target/demo-payload.bin" ] && break
    sleep 0.2
done
sleep 2
shot 4-finish
key Return            # "Закрыть"
ended_status "setup.exe"
echo "files installed:"
(cd "$WINEPREFIX/drive_c" && find "Program Files/Korlund" windows -newer "$demo/started" -type f | sort)

# A second start beside a damaged download (the archive cut short): the error box, then
# the finish page of an update that was not completed.
damaged=$demo/damaged
mkdir -p "$damaged"
cp "$demo/app/setup.exe" "$damaged/"
head -c 64 "$demo/app/UpdatesMap.dt" >"$damaged/UpdatesMap.dt"
rm -f "$demo/setup.status"
(cd "$damaged" && wine setup.exe >"$demo/setup-damaged.log" 2>&1; echo $? >"$demo/setup.status") &
sleep 3
key Return            # "Далее"
sleep 1.5
key Return            # "Начать": the archive is checked before anything is written
sleep 2
shot 5-error
key Return            # "OK" in the error box
sleep 1.5
shot 6-finish-not-completed
key Return            # "Закрыть"
ended_status "setup.exe beside the damaged archive"
