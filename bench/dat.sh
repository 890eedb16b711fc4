#!/usr/bin/env bash
# `tolvane-cli dat2mpg` against `cp` of the same file (plain, and followed by sync: the conversion
# flushes its output to disk before it puts it in place) and against ffmpeg's stream copy out of
# the DAT file (what a user would otherwise run). The DAT file (over 300 MB) is made under
# bench/data/ (git-ignored) from a 30-minute ffmpeg -target ntsc-vcd encode, laid out on a Video-CD
# image by vcdimager and cut out of it as a mounted disc shows it
# (tests/fixtures/dat-from-vcd-image.sh).
# Prints the median of RUNS runs (default 5) of each on a warm page cache, in seconds, and the
# largest resident memory of the conversion on this file and on the 0.5 MB fixture.
# Usage: bench/dat.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
CLI=${CLI:-build/tolvane-cli}
DATA=bench/data
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

source bench/long-stream.sh
make_long_stream
if [[ ! -s $DATA/long.DAT ]]; then
    tests/fixtures/dat-from-vcd-image.sh "$DATA/long.mpg" "$DATA/long.DAT.tmp"
    mv "$DATA/long.DAT.tmp" "$DATA/long.DAT"
fi
src=$DATA/long.DAT
out=$DATA/dat-out.mpg
cat "$src" > /dev/null  # warm the page cache

# The conversion must give back the stream that went onto the disc image, less the zero-filled
# sectors that ffmpeg's Video-CD muxer puts in now and then: they hold no pack start code, so they
# are not packs and are left out (as everything between packs is).
"$CLI" dat2mpg "$src" "$out"
cmp -s <(tr -d '\000' < "$out") <(tr -d '\000' < "$DATA/long.mpg") ||
    { echo "dat2mpg output differs from long.mpg" >&2; exit 1; }

median() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

declare -A result
for _ in $(seq "$RUNS"); do
    rm -f "$out"; sync
    result[tolvane]+="$(timeit "$CLI" dat2mpg "$src" "$out") "
    rm -f "$out"; sync
    result[cp]+="$(timeit cp "$src" "$out") "
    rm -f "$out"; sync
    result[cpsync]+="$(timeit sh -c "cp '$src' '$out' && sync '$out'") "
    rm -f "$out"; sync
    result[ffmpeg]+="$(timeit ffmpeg -v error -y -i "$src" -c copy -f mpeg "$out") "
done
rm -f "$out"

rss() { /usr/bin/time -f %M "$CLI" dat2mpg "$1" "$out" 2>&1 >/dev/null | tail -n 1; rm -f "$out"; }

printf 'file: %s bytes, %s runs, median seconds\n' "$(stat -c %s "$src")" "$RUNS"
label() {
    case "$1" in
        tolvane) echo "tolvane-cli dat2mpg" ;;
        cp) echo "cp (page cache only)" ;;
        cpsync) echo "cp + sync (flushed)" ;;
        ffmpeg) echo "ffmpeg -i X.DAT -c copy -f mpeg" ;;
    esac
}
for tool in tolvane cp cpsync ffmpeg; do
    printf '%-34s %s\n' "$(label "$tool")" "$(tr ' ' '\n' <<<"${result[$tool]}" | grep . | median)"
done
printf 'largest resident memory of dat2mpg: %s KB on %s, %s KB on the 0.5 MB fixture\n' \
    "$(rss "$src")" "$(basename "$src")" "$(rss tests/fixtures/ffmpeg-ntsc-vcd.DAT)"
