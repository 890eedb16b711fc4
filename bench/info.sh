#!/usr/bin/env bash
# Times `tolvane-cli info` against the tools a user would reach for to get a frame count
# (ffprobe -count_packets, ffprobe -count_frames) and against `cat FILE > /dev/null` as the floor,
# on two large Video-CD streams built here under bench/data/ (git-ignored):
#   joined.mpg  a 20-second ffmpeg -target ntsc-vcd stream joined with itself by cat (>= 300 MB)
#   long.mpg    one long ffmpeg -target ntsc-vcd encode (>= 300 MB)
# Each timing is the median of RUNS runs (default 3) on a warm page cache. The frame counts of the
# tools are printed beside the times, and the ratio of `info` to `cat` (target: at most 1.0).
# Then the peak memory (maximum resident set) of `info` on huge.mpg, long.mpg joined with itself
# by cat to more than 4.5 GB (built here, removed afterwards unless KEEP_HUGE=1; target: under
# 20 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-3}
CLI=${CLI:-build/tolvane-cli}
DATA=bench/data
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

if [[ ! -s $DATA/joined.mpg ]]; then
    ffmpeg -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
        -f lavfi -i sine=frequency=440:sample_rate=44100 -t 20 -target ntsc-vcd "$DATA/part.mpg"
    parts=()
    for _ in $(seq 1 90); do parts+=("$DATA/part.mpg"); done
    cat "${parts[@]}" > "$DATA/joined.mpg.tmp" && mv "$DATA/joined.mpg.tmp" "$DATA/joined.mpg"
fi
source bench/long-stream.sh
make_long_stream

# Median wall time in seconds of RUNS runs of the command; its last output line goes to $OUT.
OUT=$DATA/.last
median() {
    local times=() t0 t1
    for _ in $(seq 1 "$RUNS"); do
        t0=$(date +%s.%N)
        "$@" 2>/dev/null | tail -n 1 > "$OUT"
        t1=$(date +%s.%N)
        times+=("$(echo "$t1 - $t0" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; printf "%.3f", m}'
}

frames_cli() { "$CLI" info --json "$1" | sed -n 's/.*"FrameCount": \([0-9]*\),.*/\1/p'; }
packets() { ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
frames() { ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
floor() { cat "$1" > /dev/null; echo -; }

printf '%-11s %8s | %-22s | %-22s | %-22s | %-9s | %-10s | %s\n' file MB "tolvane-cli info" \
    "ffprobe -count_packets" "ffprobe -count_frames" "cat" "info / cat" "ffprobe duration (s)"
for f in "$DATA/joined.mpg" "$DATA/long.mpg"; do
    cat "$f" > /dev/null  # warm the page cache
    mb=$(( $(stat -c %s "$f") / 1000000 ))
    t_cli=$(median frames_cli "$f"); n_cli=$(cat "$OUT")
    t_pkt=$(median packets "$f"); n_pkt=$(cat "$OUT")
    t_frm=$(median frames "$f"); n_frm=$(cat "$OUT")
    t_cat=$(median floor "$f")
    printf '%-11s %8s | %8ss %10s fr | %8ss %10s pk | %8ss %10s fr | %8ss | %9sx | %s\n' \
        "$(basename "$f")" "$mb" "$t_cli" "$n_cli" "$t_pkt" "$n_pkt" "$t_frm" "$n_frm" "$t_cat" \
        "$(echo "scale=2; $t_cli / $t_cat" | bc)" "$(duration "$f")"
done

if [[ ! -s $DATA/huge.mpg ]]; then
    parts=()
    for _ in $(seq 1 15); do parts+=("$DATA/long.mpg"); done
    cat "${parts[@]}" > "$DATA/huge.mpg.tmp" && mv "$DATA/huge.mpg.tmp" "$DATA/huge.mpg"
fi
printf 'peak memory of info on huge.mpg (%s MB): %s MB, %s frames\n' \
    "$(( $(stat -c %s "$DATA/huge.mpg") / 1000000 ))" \
    "$(/usr/bin/time -f %M "$CLI" info --json "$DATA/huge.mpg" 2>&1 >/dev/null | tail -n 1 |
        awk '{printf "%.1f", $1 / 1024}')" "$(frames_cli "$DATA/huge.mpg")"
[[ ${KEEP_HUGE:-0} == 1 ]] || rm -f "$DATA/huge.mpg"
