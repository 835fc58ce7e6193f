#!/usr/bin/env bash
# Packs the demo update of examples/ into OUTDIR/UpdatesMap.dt and OUTDIR/UpdatesWork.dt and lists
# them. The first folder level under each examples tree names the macro its files are stored under.
# Further arguments are dtpack create arguments added to UpdatesMap.dt (run.sh adds a large payload).
#   scripts/pack-demo.sh BUILD_DTPACK OUTDIR [STORED_PATH=LOCAL_FILE | --tree DIR --prefix PREFIX ...]
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/pack-demo.sh BUILD_DTPACK OUTDIR [dtpack create arguments for UpdatesMap.dt ...]" >&2
    exit 2
fi
dtpack=$1 outdir=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$outdir"

for archive in UpdatesMap UpdatesWork; do
    args=()
    for macro in InstallDir WinDir Fonts System32; do
        dir=$root/examples/$archive/$macro
        [ -d "$dir" ] && args+=(--tree "$dir" --prefix "%$macro%")
    done
    [ "$archive" = UpdatesMap ] && args+=("$@")
    "$dtpack" create "$outdir/$archive.dt" "${args[@]}"
done
for archive in UpdatesMap UpdatesWork; do
    echo "== $archive.dt"
    "$dtpack" list "$outdir/$archive.dt"
done
