#!/usr/bin/env bash
# The rewrite's pass over the whole stream for the repeats of its first sequence header, against
# `cat` of the same file (both from the page cache, after a first read). Builds a stream of about
# 300 MB under bench/data/ (git-ignored) from the ffmpeg Video-CD fixture, repeated, and prints the
# median of RUNS runs of each, in seconds, and their ratio (the aim: at most 1.5).
# Usage: bench/repeats.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
runs="${1:-9}"
data="$here/data"
mkdir -p "$data"
cmake --build "$root/build" --target tolvane-bench-repeats >/dev/null

src="$data/repeats-source.mpg"
if [ ! -f "$src" ]; then
    one="$root/tests/fixtures/ffmpeg-ntsc-vcd.mpg"
    count=$(( 300000000 / $(stat -c %s "$one") ))
    for _ in $(seq "$count"); do cat "$one"; done > "$src"
fi
cat "$src" > /dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
scan="" plain=""
for _ in $(seq "$runs"); do
    scan+="$("$root/build/tolvane-bench-repeats" "$src" | cut -d' ' -f1) "
    plain+="$(timeit cat "$src") "
done
s=$(tr ' ' '\n' <<<"$scan" | grep . | median)
c=$(tr ' ' '\n' <<<"$plain" | grep . | median)
printf 'file: %s bytes, %s runs, median seconds\n' "$(stat -c %s "$src")" "$runs"
printf '%-30s %.3f\n' "the repeats' pass" "$s" "cat" "$c"
printf '%-30s %.2f\n' "pass / cat" "$(echo "$s / $c" | bc -l)"
