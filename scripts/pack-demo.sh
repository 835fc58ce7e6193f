#!/usr/bin/env bash
# Packs the demo update of examples/ into OUTDIR/UpdatesMap.dt and OUTDIR/UpdatesWork.dt and lists
# them. The first folder level under each examples tree names the macro its files are stored under.
#   scripts/pack-demo.sh BUILD_DTPACK OUTDIR
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: scripts/pack-demo.sh BUILD_DTPACK OUTDIR" >&2
    exit 2
fi
dtpack=$1 outdir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$outdir"

for archive in UpdatesMap UpdatesWork; do
    args=()
    for macro in InstallDir WinDir Fonts System32; do
        dir=$root/examples/$archive/$macro
        [ -d "$dir" ] && args+=(--tree "$dir" --prefix "%$macro%")
    done
    "$dtpack" create "$outdir/$archive.dt" "${args[@]}"
done
for archive in UpdatesMap UpdatesWork; do
    echo "== $archive.dt"
    "$dtpack" list "$outdir/$archive.dt"
done
