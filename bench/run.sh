#!/usr/bin/env bash
# Benchmarks of the installer, run under Wine in a session of their own:
#   bench/run.sh [--quick]
# (a) 4 entries of 256 MiB and (b) 1024 entries of 64 KiB: the engine's extraction time against a
#     plain copy of the same byte ranges (baseline_copy), alternating, medians and their ratio;
# (c) one 1 GiB entry: the peak working set of the extraction;
# end to end through the real setup.exe, driven with keys, from the Enter on "Начать" to the finish
# page, alternating with baseline_copy writing the same files into the same folder of the same
# prefix: (A) 4 x 256 MiB, (N) 1024 x 64 KiB new targets, (R) 1024 x 64 KiB replacing existing files,
# each also sealed (its SHA256SUMS beside the archive) and, for (A) and (N), from a bundle
# (Update.exe carrying the archive, dtpack bundle) in the same rounds, with BCryptHashData alone
# on the archive's bytes (hash_floor) as the floor of what the seal adds;
# the real setup.exe extracting a 1 GiB entry while responsiveness_probe measures its answers;
# setup.exe's start-up time (beside the 1 GiB archive, alone, and as a bundle carrying it), size
# and imported DLLs; the cost of each per-entry step (entry_costs).
# --quick: 2 runs each and smaller workloads (a check of the script, not a measurement).
# --compare NAME=SETUP.EXE ...: only (N) and (R), for each of the given builds of setup.exe in turn
#     (another commit's, say), plain and sealed, against the same plain copy, in the same rounds:
#     before and after.
# Results are printed and written to build/bench/results.txt; the workloads are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=7
a_mib=256; b_files=1024; b_kib=64; c_mib=1024
compare=()
usage() { echo "usage: bench/run.sh [--quick | --compare NAME=SETUP.EXE ...]" >&2; exit 2; }
if [ "${1:-}" = "--quick" ]; then
    runs=2; a_mib=32; b_files=256; c_mib=128
elif [ "${1:-}" = "--compare" ]; then
    shift
    [ $# -gt 0 ] || usage
    for v in "$@"; do
        [[ $v == ?*=?* ]] && [ -f "${v#*=}" ] || { echo "bench/run.sh: not NAME=an existing setup.exe: $v" >&2; exit 2; }
        compare+=("${v%%=*}=$(realpath "${v#*=}")")
    done
elif [ -n "${1:-}" ]; then
    usage
fi
# The workloads packed: all of them, or only the small files that --compare measures.
workloads="a b c"
[ ${#compare[@]} -gt 0 ] && workloads=b

source scripts/prelude.sh

# --- build: the Windows programs optimised; dtpack only packs the workloads ---------------------
build build/bench/win "$windows_toolchain" -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF -- setup bench_programs >/dev/null
build build/bench/tools -DBUILD_TESTING=OFF -- dtpack >/dev/null
bin=$root/build/bench/win/bin
dtpack=$root/build/bench/tools/dtpack

work=$root/build/bench/work
results=$root/build/bench/results.txt
rm -rf "$work"
mkdir -p "$work"

cleanup() {
    set +e
    wine_session_stop
    rm -rf "$work"
}
trap cleanup EXIT
wine_session_start

winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
# Runs a Windows program; its output goes through files (Wine keeps inherited pipes open).
wrun() { scripts/wine-run.sh "$@" | tr -d '\r'; }
values() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }  # one value of each line
field() { values "$1" | head -n1; }
field_all() { values "$1" | tr '\n' ' '; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }
max() { sort -g | tail -n1; }
say() { echo "$*" | tee -a "$results"; }

: >"$results"
say "installer benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), shared machine"
say "runs per program: $runs$([ "$runs" = 2 ] && echo ' (--quick)'), wine: $(wine --version)"
say "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- workloads: random contents, since dtpack stores identical contents once -------------------
install_win='C:\Program Files\Korlund'
installed="$WINEPREFIX/drive_c/Program Files/Korlund/VelmoraMap"
# <first byte> <length> <target> of each entry of workload $1, the targets in the Windows folder $2.
byte_ranges() {
    OUT="$2" awk -F'\t' '{name=$1; sub(/^%InstallDir%\\/, "", name); printf "%d\t%d\t%s\\%s\n", $2 + 4, $3, ENVIRON["OUT"], name}' \
        "$work/$1.entries"
}
echo "packing workloads..."
for w in $workloads; do mkdir -p "$work/$w"; done
if [ -d "$work/a" ]; then
    for i in 0 1 2 3; do head -c $((a_mib << 20)) /dev/urandom >"$work/a/part$i.bin"; done
fi
head -c $((b_files * b_kib << 10)) /dev/urandom | split -b $((b_kib << 10)) -a 4 -d --additional-suffix=.bin - "$work/b/file"
if [ -d "$work/c" ]; then head -c $((c_mib << 20)) /dev/urandom >"$work/c/big.bin"; fi
# The files that (R) replaces: the same names as (b)'s, other contents.
mkdir -p "$work/old-b"
head -c $((b_files * b_kib << 10)) /dev/urandom | split -b $((b_kib << 10)) -a 4 -d --additional-suffix=.bin - "$work/old-b/file"
for w in $workloads; do
    "$dtpack" create "$work/$w.dt" --tree "$work/$w" --prefix '%InstallDir%' >/dev/null
    "$dtpack" check "$work/$w.dt" >/dev/null
    (cd "$work/$w" && sha256sum -- * | sort -k2) >"$work/$w.sums"
    # The baseline copies the same byte ranges: each data block after its 4-byte length, into the
    # folder the engine writes (C:\bench\out) and into the one setup.exe writes.
    "$dtpack" list "$work/$w.dt" >"$work/$w.entries"
    byte_ranges "$w" 'C:\bench\out' >"$work/$w.list"
    byte_ranges "$w" "$install_win\\VelmoraMap" >"$work/$w.setup-list"
    # The seal of a sealed run: the archive's SHA-256 under the name setup.exe finds it by (a build
    # without a key checks a SHA256SUMS when there is one, and needs no signature).
    printf '%s  UpdatesMap.dt\n' "$(sha256sum <"$work/$w.dt" | cut -d' ' -f1)" >"$work/$w.SHA256SUMS"
    rm -rf "${work:?}/$w"
    # One file, as a vendor ships it: setup.exe carrying the archive (no seal).
    if [ ${#compare[@]} = 0 ]; then
        mkdir -p "$work/$w.release"
        ln -f "$work/$w.dt" "$work/$w.release/UpdatesMap.dt"
        "$dtpack" bundle --setup "$bin/setup.exe" --out "$work/$w.bundle.exe" "$work/$w.release" >/dev/null
        rm -rf "${work:?}/$w.release"
    fi
done
if [ ${#compare[@]} -gt 0 ]; then
    say "workload: (b) $b_files x $b_kib KiB, random contents"
else
    say "workloads: (a) 4 x $a_mib MiB, (b) $b_files x $b_kib KiB, (c) 1 x $c_mib MiB, random contents"
fi

out_linux=$WINEPREFIX/drive_c/bench/out
mkdir -p "$WINEPREFIX/drive_c/bench"
# A fresh target folder for each run, and no writeback of the previous run left to compete.
fresh_target() { rm -rf "$out_linux"; sync; }
# The files of workload $1 in the folder $2 (Linux path) are those packed.
verify() {
    local got
    got=$(cd "$2" && sha256sum -- $(awk '{print $2}' "$work/$1.sums") | sort -k2)
    [ "$got" = "$(cat "$work/$1.sums")" ] || { echo "$3 wrote wrong files for ($1)" >&2; exit 1; }
}
run_engine() { fresh_target; wrun "$bin/extract_bench.exe" "$(winpath "$work/$1.dt")" 'C:\bench\out'; }
run_baseline() { fresh_target; wrun "$bin/baseline_copy.exe" "$(winpath "$work/$1.dt")" "$(winpath "$work/$1.list")"; }

# Program and baseline alternate, and which goes first alternates too; an unmeasured first round
# checks both outputs and brings the archive into the page cache for both alike.
workload_mib() {
    case $1 in
        a) echo $((4 * a_mib)) ;;
        b) echo $((b_files * b_kib >> 10)) ;;
        c) echo "$c_mib" ;;
    esac
}
#   measure <name> <program command> <baseline command> <workload> <folder written (Linux)>
measure() {
    local name=$1 program=$2 baseline=$3 w=$4 folder=$5 i
    # Each side touches and frees two and a half times the workload's bytes right before its clock
    # starts (bench_common_win.h): on this virtual machine, memory left free for about a second
    # goes back to the host, and a side that reaches its first write later (setup.exe, driven page
    # by page) would otherwise write into memory faulted in again, up to six times slower.
    # (c) is measured for its peak working set, which the warm-up would fill: not warmed.
    export BENCH_WARM_MIB=$(( $(workload_mib "$w") * 5 / 2 ))
    if [ "$w" = c ]; then BENCH_WARM_MIB=0; fi
    : >"$work/$name.program"; : >"$work/$name.baseline"
    $program "$w" >/dev/null; verify "$w" "$folder" "$program"
    $baseline "$w" >/dev/null; verify "$w" "$folder" "$baseline"
    for i in $(seq 1 "$runs"); do
        if [ $((i % 2)) = 1 ]; then
            $program "$w" >>"$work/$name.program"; $baseline "$w" >>"$work/$name.baseline"
        else
            $baseline "$w" >>"$work/$name.baseline"; $program "$w" >>"$work/$name.program"
        fi
    done
}

#   report_time <name> <label> <target ratio> <time field of the program> <program's name>
report_time() {
    local name=$1 label=$2 target=$3 key=$4 who=$5 e b ratio verdict
    e=$(values "$key" <"$work/$name.program" | median)
    b=$(values elapsed_ms <"$work/$name.baseline" | median)
    ratio=$(awk -v e="$e" -v b="$b" 'BEGIN {printf "%.2f", e / b}')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN {print (r <= t) ? "met" : "MISSED"}')
    say "($name) $label: $who median $e ms, baseline median $b ms, ratio $ratio (target <= $target: $verdict)"
    say "    $who runs ms: $(field_all "$key" <"$work/$name.program")"
    say "    baseline runs ms: $(field_all elapsed_ms <"$work/$name.baseline")"
}

if [ ${#compare[@]} = 0 ]; then
echo "measuring (a)..."; measure a run_engine run_baseline a "$out_linux"
echo "measuring (b)..."; measure b run_engine run_baseline b "$out_linux"
echo "measuring (c)..."; measure c run_engine run_baseline c "$out_linux"
fresh_target
say "the engine alone (extract_bench: ExtractArchive with a host that only processes messages):"
report_time a "4 x $a_mib MiB" 1.15 elapsed_ms engine
report_time b "$b_files x $b_kib KiB" 1.5 elapsed_ms engine
ws=$(values peak_ws_mib <"$work/c.program" | max)
ws_base=$(values peak_ws_mib <"$work/c.baseline" | max)
say "(c) 1 x $c_mib MiB: engine peak working set $ws MiB (largest of $runs runs; target <= 32 MiB: $(awk -v w="$ws" 'BEGIN {print (w <= 32) ? "met" : "MISSED"}')), baseline_copy $ws_base MiB"
say "    engine time ms:   $(field_all elapsed_ms <"$work/c.program")"
say "    baseline time ms: $(field_all elapsed_ms <"$work/c.baseline")"
fi

# --- end to end: the real setup.exe through its window, against the plain copy --------------------
app=$work/app
mkdir -p "$app" "$installed"
cp "$bin/setup.exe" "$app/"
# The installation that discovery proposes, so that no question is asked before the run.
touch "$installed/velmoramap.exe"

# The target folder as each run finds it: without the workload's files, or (replace) with the old
# ones; nothing else of a previous run (a left-over temporary file) and no writeback pending.
e2e_mode=new
e2e_prepare() {
    find "$installed" -mindepth 1 -maxdepth 1 ! -name velmoramap.exe -exec rm -rf {} +
    [ "$e2e_mode" = replace ] && cp "$work/old-b/"* "$installed/"
    sync
}
# setup.exe (or the build $2) beside the workload's archive, driven with keys; prints run_ms,
# peak_ws_mib, outcome. With e2e_sealed=1 the archive's SHA256SUMS lies beside it.
e2e_sealed=0
run_setup() {
    e2e_prepare
    [ -n "${2:-}" ] && cp "$2" "$app/setup.exe"
    ln -f "$work/$1.dt" "$app/UpdatesMap.dt"
    if [ "$e2e_sealed" = 1 ]; then cp "$work/$1.SHA256SUMS" "$app/SHA256SUMS"; else rm -f "$app/SHA256SUMS"; fi
    (cd "$app" && wine setup.exe >"$work/setup.log" 2>&1 </dev/null; echo $? >"$work/setup.status") &
    local setup=$! status=0
    wrun "$bin/wizard_keys.exe" run "$install_win" 600000 || status=$?
    wait "$setup"
    [ "$status" = 0 ] && [ "$(cat "$work/setup.status")" = 0 ] || { echo "setup.exe run failed ($1)" >&2; exit 1; }
}
run_setup_sealed() { local e2e_sealed=1; run_setup "$@"; }
# The same run from Update.exe, the workload's bundle, alone in its folder (nothing beside it).
run_bundle() {
    e2e_prepare
    mkdir -p "$work/bundle-app"
    ln -f "$work/$1.bundle.exe" "$work/bundle-app/Update.exe"
    (cd "$work/bundle-app" && wine Update.exe >"$work/setup.log" 2>&1 </dev/null; echo $? >"$work/setup.status") &
    local setup=$! status=0
    wrun "$bin/wizard_keys.exe" run "$install_win" 600000 || status=$?
    wait "$setup"
    [ "$status" = 0 ] && [ "$(cat "$work/setup.status")" = 0 ] || { echo "Update.exe run failed ($1)" >&2; exit 1; }
}
run_copy() { e2e_prepare; wrun "$bin/baseline_copy.exe" "$(winpath "$work/$1.dt")" "$(winpath "$work/$1.setup-list")"; }
# BCryptHashData alone on the archive's bytes: the floor of what a seal adds; prints hash_ms.
run_hash() { wrun "$bin/hash_floor.exe" "$(winpath "$work/$1.dt")"; }

# --compare: (N) then (R), each build (plain, then sealed) and the copy once unmeasured (outputs
# checked), then in each round the copy and every build plain and sealed, the copy first in odd
# rounds and last in even ones, and the hash floor.
compare_builds() {
    local label=$1 i v base m name
    for v in "${compare[@]}"; do
        run_setup b "${v#*=}" >/dev/null; verify b "$installed" "${v%%=*}"
        run_setup_sealed b "${v#*=}" >/dev/null; verify b "$installed" "${v%%=*} (sealed)"
    done
    run_copy b >/dev/null; verify b "$installed" baseline_copy
    : >"$work/copy.times"; : >"$work/hash.times"
    for v in "${compare[@]}"; do : >"$work/${v%%=*}.times"; : >"$work/${v%%=*}+sealed.times"; done
    for i in $(seq 1 "$runs"); do
        if [ $((i % 2)) = 1 ]; then run_copy b | values elapsed_ms >>"$work/copy.times"; fi
        for v in "${compare[@]}"; do
            run_setup b "${v#*=}" | values run_ms >>"$work/${v%%=*}.times"
            run_setup_sealed b "${v#*=}" | values run_ms >>"$work/${v%%=*}+sealed.times"
        done
        if [ $((i % 2)) = 0 ]; then run_copy b | values elapsed_ms >>"$work/copy.times"; fi
        run_hash b | values hash_ms >>"$work/hash.times"
    done
    base=$(median <"$work/copy.times")
    say "($label) baseline_copy median $base ms, runs ms: $(tr '\n' ' ' <"$work/copy.times")"
    for v in "${compare[@]}"; do
        for name in "${v%%=*}" "${v%%=*}+sealed"; do
            m=$(median <"$work/$name.times")
            say "    $name: median $m ms, ratio $(awk -v m="$m" -v b="$base" 'BEGIN {printf "%.2f", m / b}'), runs ms: $(tr '\n' ' ' <"$work/$name.times")"
        done
    done
    say "    BCryptHashData alone on the archive's bytes: median $(median <"$work/hash.times") ms, runs ms: $(tr '\n' ' ' <"$work/hash.times")"
}
if [ ${#compare[@]} -gt 0 ]; then
    export BENCH_WARM_MIB=$(( $(workload_mib b) * 5 / 2 ))
    say "end to end, setup.exe builds against the plain copy, $runs rounds: $(printf '%s ' "${compare[@]}")"
    echo "measuring end to end (N)..."; compare_builds "N, new targets"
    e2e_mode=replace
    echo "measuring end to end (R)..."; compare_builds "R, replacing existing files"
    say "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "results written to build/bench/results.txt"
    exit 0
fi

# End to end: in each round the copy, setup.exe, setup.exe with the archive sealed, and (with
# e2e_bundle=1) Update.exe carrying it, the copy first in odd rounds and last in even ones; then the
# hash floor of the archive.
e2e_bundle=0
measure_e2e() {
    local name=$1 w=$2 i
    export BENCH_WARM_MIB=$(( $(workload_mib "$w") * 5 / 2 ))
    : >"$work/$name.program"; : >"$work/$name.sealed"; : >"$work/$name.baseline"; : >"$work/$name.hash"
    : >"$work/$name.bundle"
    run_setup "$w" >/dev/null; verify "$w" "$installed" setup.exe
    run_setup_sealed "$w" >/dev/null; verify "$w" "$installed" "setup.exe (sealed)"
    if [ "$e2e_bundle" = 1 ]; then run_bundle "$w" >/dev/null; verify "$w" "$installed" Update.exe; fi
    run_copy "$w" >/dev/null; verify "$w" "$installed" baseline_copy
    for i in $(seq 1 "$runs"); do
        if [ $((i % 2)) = 1 ]; then run_copy "$w" >>"$work/$name.baseline"; fi
        run_setup "$w" >>"$work/$name.program"
        run_setup_sealed "$w" >>"$work/$name.sealed"
        if [ "$e2e_bundle" = 1 ]; then run_bundle "$w" >>"$work/$name.bundle"; fi
        if [ $((i % 2)) = 0 ]; then run_copy "$w" >>"$work/$name.baseline"; fi
        run_hash "$w" >>"$work/$name.hash"
    done
}
# The runs from a bundle beside those from files: what carrying the archive costs (the bundle's
# check reads it whole before the first write, as a seal's does).
report_bundle() {
    local name=$1 u p s
    u=$(values run_ms <"$work/$name.bundle" | median)
    p=$(values run_ms <"$work/$name.program" | median)
    s=$(values run_ms <"$work/$name.sealed" | median)
    say "    from a bundle (Update.exe carrying the archive, nothing beside it): median $u ms, $(awk -v u="$u" -v p="$p" 'BEGIN {printf "%.2f", u / p}') of setup.exe beside the archive, $(awk -v u="$u" -v s="$s" 'BEGIN {printf "%.2f", u / s}') of it sealed"
    say "    bundle runs ms: $(field_all run_ms <"$work/$name.bundle")"
}
# The sealed runs of a workload beside its plain ones: the ratio to the same copy, what the seal
# added to the median, and BCryptHashData alone on the same bytes.
report_sealed() {
    local name=$1 s p b h
    s=$(values run_ms <"$work/$name.sealed" | median)
    p=$(values run_ms <"$work/$name.program" | median)
    b=$(values elapsed_ms <"$work/$name.baseline" | median)
    h=$(values hash_ms <"$work/$name.hash" | median)
    say "    sealed (SHA256SUMS beside the archive): setup.exe median $s ms, ratio $(awk -v s="$s" -v b="$b" 'BEGIN {printf "%.2f", s / b}'), $(awk -v s="$s" -v p="$p" 'BEGIN {printf "%+.1f", s - p}') ms over the plain median; BCryptHashData alone on the archive's bytes: median $h ms"
    say "    sealed runs ms: $(field_all run_ms <"$work/$name.sealed")"
    say "    BCryptHashData runs ms: $(field_all hash_ms <"$work/$name.hash")"
}
e2e_bundle=1
echo "measuring end to end (A)..."; measure_e2e A a
echo "measuring end to end (N)..."; measure_e2e N b
e2e_bundle=0
e2e_mode=replace
echo "measuring end to end (R)..."; measure_e2e R b
e2e_mode=new; e2e_prepare
unset BENCH_WARM_MIB
say "end to end (setup.exe driven with keys: from the Enter on \"Начать\" to the finish page; baseline_copy writing the same files into the same folder):"
report_time A "4 x $a_mib MiB, new targets" 0.9 run_ms setup.exe
report_sealed A
report_bundle A
report_time N "$b_files x $b_kib KiB, new targets" 0.9 run_ms setup.exe
report_sealed N
report_bundle N
report_time R "$b_files x $b_kib KiB, replacing existing files" 1.2 run_ms setup.exe
report_sealed R
# The runs that follow (start-up, responsiveness) find the 1 GiB archive alone, with no seal beside it.
rm -f "$work"/a.dt "$work"/b.dt "$work"/a.bundle.exe "$work"/b.bundle.exe "$app/UpdatesMap.dt" "$app/SHA256SUMS"

# What one entry costs apart from its bytes, for explaining (b), (N) and (R).
wrun "$bin/entry_costs.exe" 'C:\bench\costs' "$b_files" >"$work/costs.txt"
say "per-entry steps, microseconds per call ($b_files calls each, one folder):"
sed 's/^step=\(.*\) us_per_call=\(.*\)$/    \2\t\1/' "$work/costs.txt" | tee -a "$results"

# --- the real setup.exe with a 1 GiB entry: start-up time, responsiveness, memory ----------------
mv "$work/c.dt" "$app/UpdatesMap.dt"

echo "measuring start-up..."
wrun "$bin/startup_time.exe" "$(winpath "$app/setup.exe")" 5 >"$work/startup.txt"
say "start-up of setup.exe (CreateProcess to its first painted window, under Wine): median $(field median_painted_ms <"$work/startup.txt") ms (visible: $(field median_visible_ms <"$work/startup.txt") ms), runs: $(sed -n 's/^run [0-9]*: visible [0-9]* ms, painted \([0-9]*\) ms$/\1/p' "$work/startup.txt" | tr '\n' ' ')"
# A bundle carrying the 1 GiB archive against setup.exe alone, in turns: the loader maps the image
# only, so carrying the update should not slow the first page (target <= 1.1).
mkdir -p "$work/alone" "$work/bundle-app"
cp "$bin/setup.exe" "$work/alone/"
ln -f "$work/c.bundle.exe" "$work/bundle-app/Update.exe"
: >"$work/startup-alone.txt"; : >"$work/startup-bundle.txt"
for i in $(seq 1 "$runs"); do
    wrun "$bin/startup_time.exe" "$(winpath "$work/alone/setup.exe")" 1 >>"$work/startup-alone.txt"
    wrun "$bin/startup_time.exe" "$(winpath "$work/bundle-app/Update.exe")" 1 >>"$work/startup-bundle.txt"
done
alone=$(values median_painted_ms <"$work/startup-alone.txt" | median)
carried=$(values median_painted_ms <"$work/startup-bundle.txt" | median)
ratio=$(awk -v c="$carried" -v a="$alone" 'BEGIN {printf "%.2f", c / a}')
say "start-up of Update.exe carrying 1 x $c_mib MiB ($(stat -c %s "$work/c.bundle.exe") bytes) against setup.exe alone: median $carried ms against $alone ms, ratio $ratio (target <= 1.1: $(awk -v r="$ratio" 'BEGIN {print (r <= 1.1) ? "met" : "MISSED"}'))"
say "    Update.exe runs ms: $(field_all median_painted_ms <"$work/startup-bundle.txt")"
say "    setup.exe alone runs ms: $(field_all median_painted_ms <"$work/startup-alone.txt")"
rm -f "$work/c.bundle.exe" "$work/bundle-app/Update.exe"

echo "measuring responsiveness..."
(cd "$app" && wine setup.exe >"$work/setup.log" 2>&1 </dev/null; echo $? >"$work/setup.status") &
setup=$!
wrun "$bin/responsiveness_probe.exe" --during-run 1 --wait-ms 60000 --limit-ms 600000 --samples "$(winpath "$work/probe-samples.txt")" \
    >"$work/probe.txt" 2>&1 &
probe=$!
wrun "$bin/wizard_keys.exe" run "$install_win" 600000 | tee "$work/keys.txt"
wait "$probe" || true
wait "$setup"
size=$(stat -c %s "$installed/big.bin" 2>/dev/null || echo 0)
[ "$size" = $((c_mib << 20)) ] || { echo "setup.exe did not write the 1 GiB entry (size $size)" >&2; exit 1; }
probe_line=$(cat "$work/probe.txt")
longest=$(field max_ms <<<"$probe_line")
grep -q 'path field proposed' "$work/keys.txt" && say "note: $(grep 'path field proposed' "$work/keys.txt")"
say "responsiveness of setup.exe extracting 1 x $c_mib MiB (while the progress page is shown): WM_NULL every 20 ms, $probe_line"
say "    longest answer $longest ms (target < 100 ms: $(awk -v m="$longest" 'BEGIN {print (m < 100) ? "met" : "MISSED"}'))"
say "    that run: $(field run_ms <"$work/keys.txt") ms, setup.exe peak working set $(field peak_ws_mib <"$work/keys.txt") MiB (target <= 32 MiB)"
cp "$work/probe-samples.txt" "$root/build/bench/probe-samples.txt" 2>/dev/null || true
rm -f "$installed/big.bin"

say "setup.exe: $(stat -c %s "$bin/setup.exe") bytes; imports: $(x86_64-w64-mingw32-objdump -p "$bin/setup.exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
say "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "results written to build/bench/results.txt"
