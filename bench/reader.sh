#!/usr/bin/env bash
# The reader's speed targets, measured side by side in one run on a warm page cache: `cat FILE >
# /dev/null` (the floor), `tolvane-cli info --json` (target: at most 1.0x cat), the GOP report
# `gop -o REPORT` (the file the desktop program writes; at most 1.5x cat) and `gop --json` (at
# most 2x cat), on long.mpg, one long ffmpeg -target ntsc-vcd encode (>= 300 MB, the same file as
# bench/info.sh and bench/gop.sh build, under bench/data/, git-ignored).
#
# The machine may be shared and noisy, so the four commands take turns, round after round (RUNS
# rounds, default 15), and each is given by the best (least) and the median of its wall times
# and, with perf, of its processor times; the ratios are of the best times. Then the peak memory
# (maximum resident set) of each command on huge.mpg, long.mpg joined with itself by cat to more
# than 4.5 GB (built here, removed afterwards unless KEEP_HUGE=1; target: under 20 MB; HUGE=0
# leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-15}
BUILD=${BUILD:-build}
CLI=${CLI:-$BUILD/tolvane-cli}
DATA=bench/data
FILE=$DATA/long.mpg
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

source bench/long-stream.sh
make_long_stream
REPORT=$(mktemp -d)
trap 'rm -rf "$REPORT"' EXIT

names=(cat info "gop -o" "gop --json")
# Runs command k on FILE, its output thrown away, after the words of PREFIX (a timer).
PREFIX=()
run() {
    case $1 in
        0) "${PREFIX[@]}" cat "$2" > /dev/null ;;
        1) "${PREFIX[@]}" "$CLI" info --json "$2" > /dev/null ;;
        2) "${PREFIX[@]}" "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$2" > /dev/null ;;
        3) "${PREFIX[@]}" "$CLI" gop --json "$2" > /dev/null ;;
    esac
}

cat "$FILE" > /dev/null  # warm the page cache
# With perf, each run's processor time (task-clock, in microseconds) is taken as well: on a busy
# machine it says more than the wall time, which includes the waits for a processor.
PERF=$(command -v perf || true)
declare -a times cpu
for ((r = 0; r < RUNS; ++r)); do
    for k in 0 1 2 3; do
        t0=$(date +%s%N)
        if [[ -n $PERF ]]; then
            PREFIX=("$PERF" stat -x, -e task-clock -o "$REPORT/perf")
            run "$k" "$FILE" 2> /dev/null
            cpu[k]+="$(awk -F, '/task-clock/ {printf "%d", $1 * 1000}' "$REPORT/perf") "
        else
            run "$k" "$FILE" 2> /dev/null
        fi
        t1=$(date +%s%N)
        times[k]+="$(( (t1 - t0) / 1000 )) "
    done
done
best() { tr ' ' '\n' <<< "$1" | grep . | sort -n | head -n 1; }
median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
floor=$(best "${times[0]}")
printf '%s, %s MB, %s rounds (wall time in ms)\n' "$(basename "$FILE")" \
    "$(( $(stat -L -c %s "$FILE") / 1000000 ))" "$RUNS"
printf '%-11s %8s %8s %10s %8s' command best median "best / cat" target
[[ -n $PERF ]] && printf ' | %9s %10s %10s' "cpu best" "cpu median" "cpu / cat"
printf '\n'
targets=(- 1.0 1.5 2.0)
for k in 0 1 2 3; do
    b=$(best "${times[k]}")
    printf '%-11s %8.1f %8.1f %10.2f %8s' "${names[k]}" "$(echo "$b / 1000" | bc -l)" \
        "$(echo "$(median "${times[k]}") / 1000" | bc -l)" "$(echo "$b / $floor" | bc -l)" \
        "${targets[k]}"
    if [[ -n $PERF ]]; then
        c=$(best "${cpu[k]}")
        printf ' | %9.1f %10.1f %10.2f' "$(echo "$c / 1000" | bc -l)" \
            "$(echo "$(median "${cpu[k]}") / 1000" | bc -l)" "$(echo "$c / $(best "${cpu[0]}")" | bc -l)"
    fi
    printf '\n'
done

[[ ${HUGE:-1} == 1 ]] || exit 0
HUGE_FILE=$DATA/huge.mpg
if [[ ! -s $HUGE_FILE ]]; then
    parts=()
    for _ in $(seq 1 15); do parts+=("$FILE"); done
    cat "${parts[@]}" > "$HUGE_FILE.tmp" && mv "$HUGE_FILE.tmp" "$HUGE_FILE"
fi
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'; }
printf '\npeak memory on %s (%s MB), target under 20 MB:\n' "$(basename "$HUGE_FILE")" \
    "$(( $(stat -L -c %s "$HUGE_FILE") / 1000000 ))"
printf '  info --json  %s MB\n' "$(peak_mb "$CLI" info --json "$HUGE_FILE")"
printf '  gop -o       %s MB\n' "$(peak_mb "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$HUGE_FILE")"
printf '  gop --json   %s MB\n' "$(peak_mb "$CLI" gop --json "$HUGE_FILE")"
[[ ${KEEP_HUGE:-0} == 1 ]] || rm -f "$HUGE_FILE"
