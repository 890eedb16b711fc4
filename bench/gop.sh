#!/usr/bin/env bash
# Times the GOP report of a whole stream (`tolvane-cli gop -o REPORT`, the file the desktop
# program writes, flushed to disk and put in place; target at most 1.5x cat) and `gop --json`
# (target at most 2x cat) against `cat FILE > /dev/null` as the floor and
# against `ffprobe -show_frames` (the tool a user would reach for to list the pictures of a
# stream), on Video-CD streams built here under bench/data/ (git-ignored):
#   long.mpg     one long ffmpeg -target ntsc-vcd encode (>= 300 MB; the same file as bench/info.sh)
#   long2.mpg    long.mpg twice, joined by cat (>= 600 MB)
# Each timing is the median of RUNS runs (default 5; ffprobe FFPROBE_RUNS, default 3) on a warm
# page cache. The peak memory (maximum resident set) of the report and of `gop --json` is given for
# both sizes: it stays the same while the file doubles (the scan holds one 3,000,000-byte window,
# the JSON's arrays wait in unnamed temporary files). Then the report viewer loads the report of
# long2.mpg (tolvane-bench-gop-view: load, a search, the closed-GOP jumps).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
FFPROBE_RUNS=${FFPROBE_RUNS:-3}
BUILD=${BUILD:-build}
CLI=${CLI:-$BUILD/tolvane-cli}
DATA=bench/data
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

source bench/long-stream.sh
make_long_stream
if [[ ! -s $DATA/long2.mpg ]]; then
    cat "$DATA/long.mpg" "$DATA/long.mpg" > "$DATA/long2.mpg.tmp" && mv "$DATA/long2.mpg.tmp" "$DATA/long2.mpg"
fi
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
# Peak resident memory in MB of one run.
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'; }

gop() { "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$1"; }
gop_json() { "$CLI" gop --json "$1"; }
ffprobe_frames() { ffprobe -v error -select_streams v:0 -show_frames -show_entries frame=pict_type "$1"; }
floor() { cat "$1"; }

printf '%-10s %5s | %-9s | %-10s | %-9s | %-20s | %-9s | %-10s | %s\n' file MB "gop -o" \
    "gop --json" cat "ffprobe -show_frames" "gop / cat" "json / cat" "ffprobe / gop"
for f in "$DATA/long.mpg" "$DATA/long2.mpg"; do
    cat "$f" > /dev/null  # warm the page cache
    mb=$(( $(stat -c %s "$f") / 1000000 ))
    t_gop=$(median "$RUNS" gop "$f")
    t_json=$(median "$RUNS" gop_json "$f")
    t_cat=$(median "$RUNS" floor "$f")
    if [[ $f == "$DATA/long.mpg" ]]; then
        t_ff=$(median "$FFPROBE_RUNS" ffprobe_frames "$f")
        ratio_ff=$(echo "scale=1; $t_ff / $t_gop" | bc)
    else
        t_ff=-; ratio_ff=-
    fi
    printf '%-10s %5s | %8ss | %9ss | %8ss | %19ss | %8sx | %9sx | %sx\n' "$(basename "$f")" "$mb" \
        "$t_gop" "$t_json" "$t_cat" "$t_ff" "$(echo "scale=2; $t_gop / $t_cat" | bc)" \
        "$(echo "scale=2; $t_json / $t_cat" | bc)" "$ratio_ff"
done
echo
for f in "$DATA/long.mpg" "$DATA/long2.mpg"; do
    printf 'peak memory of the report of %s: %s MB (%s lines)\n' "$(basename "$f")" \
        "$(peak_mb "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$f")" "$(wc -l < "$REPORT/GopViewTmp.txt")"
    printf 'peak memory of gop --json of %s: %s MB\n' "$(basename "$f")" \
        "$(peak_mb "$CLI" gop --json "$f")"
done
echo
if cmake --build "$BUILD" --target tolvane-bench-gop-view > /dev/null 2>&1; then
    "$CLI" gop -o "$REPORT/GopViewTmp.txt" "$DATA/long2.mpg"
    printf 'viewer: '
    "$BUILD/tolvane-bench-gop-view" "$REPORT/GopViewTmp.txt" 2>/dev/null
fi
