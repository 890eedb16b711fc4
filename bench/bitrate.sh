#!/usr/bin/env bash
# Times the whole bit-rate analysis of a stream (`tolvane-cli bitrate`: every picture's size, the
# rates per second and the buffer model) beside the GOP report of the same stream
# (`tolvane-cli gop -o REPORT`), on the >= 300 MB Video-CD stream of bench/gop.sh and bench/info.sh
# (bench/data/long.mpg, built here when missing). Target: the analysis within 1.5 times the GOP
# report's time. Each timing is the median of RUNS runs (default 5) on a warm page cache; the peak
# memory of the analysis is given too (it grows with the number of pictures only). Then the window
# (tolvane-bench-bitrate-view, offscreen): its first drawing of all the pictures (target 100 ms)
# and one pan step.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
BUILD=${BUILD:-build}
CLI=${CLI:-$BUILD/tolvane-cli}
DATA=bench/data
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

source bench/long-stream.sh
make_long_stream
REPORT=$(mktemp -d)
trap 'rm -rf "$REPORT"' EXIT

# Median wall time in seconds of N runs of the command.
median() {
    local n=$1 times=() t0 t1
    shift
    for _ in $(seq 1 "$n"); do
        t0=$(date +%s.%N)
        "$@" > /dev/null 2>&1
        t1=$(date +%s.%N)
        times+=("$(echo "$t1 - $t0" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; printf "%.3f", m}'
}
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'; }

f=$DATA/long.mpg
cat "$f" > /dev/null  # warm the page cache
mb=$(( $(stat -c %s "$f") / 1000000 ))
t_gop=$(median "$RUNS" "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$f")
t_rate=$(median "$RUNS" "$CLI" bitrate "$f")
t_json=$(median "$RUNS" "$CLI" bitrate --json --interval picture "$f")
mem=$(peak_mb "$CLI" bitrate "$f")
printf '%-8s %5s | %-9s | %-9s | %-27s | %-12s | %s\n' file MB "gop -o" bitrate "bitrate --json per picture" \
    "bitrate/gop" "bitrate peak MB"
printf '%-8s %5d | %8ss | %8ss | %26ss | %11.2fx | %s\n' "$(basename "$f")" "$mb" "$t_gop" "$t_rate" \
    "$t_json" "$(echo "$t_rate / $t_gop" | bc -l)" "$mem"

if [[ -x $BUILD/tolvane-bench-bitrate-view ]] || cmake --build "$BUILD" --target tolvane-bench-bitrate-view > /dev/null; then
    QT_QPA_PLATFORM=offscreen "$BUILD/tolvane-bench-bitrate-view" "$f" 2>/dev/null
fi
