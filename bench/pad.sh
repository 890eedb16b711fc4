#!/usr/bin/env bash
# The padded copy against `cp` of the same file and against ffmpeg's Video-CD remux (the road users
# take today to get a stream with both padding packs). Builds a stream of about 400 MB under
# bench/data/ (git-ignored) from the mplex fixture with its audio padding pack cut out, repeated.
# Prints the median of RUNS runs of each, in seconds. Usage: bench/pad.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
runs="${1:-5}"
data="$here/data"
mkdir -p "$data"
cmake --build "$root/build" --target tolvane-bench-pad >/dev/null

src="$data/pad-source.mpg"
if [ ! -f "$src" ]; then
    one="$data/pad-one.mpg"
    # The mplex stream without its second 2324-byte pack (the audio padding pack).
    head -c 2324 "$root/tests/fixtures/mplex-vcd.mpg" > "$one"
    tail -c +4649 "$root/tests/fixtures/mplex-vcd.mpg" >> "$one"
    rm -f "$src"
    count=$(( 400000000 / $(stat -c %s "$one") ))
    for _ in $(seq "$count"); do cat "$one"; done > "$src"
    rm -f "$one"
fi
size=$(stat -c %s "$src")

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

declare -A result
for _ in $(seq "$runs"); do
    rm -f "$data/out.mpg"; sync
    result[tolvane]+="$("$root/build/tolvane-bench-pad" "$src" "$data/out.mpg") "
    rm -f "$data/out.mpg"; sync
    result[cp]+="$(timeit cp "$src" "$data/out.mpg") "
    rm -f "$data/out.mpg"; sync
    result[cpsync]+="$(timeit sh -c "cp '$src' '$data/out.mpg' && sync '$data/out.mpg'") "
    rm -f "$data/out.mpg"; sync
    result[ffmpeg]+="$(timeit ffmpeg -v error -y -i "$src" -c copy -target ntsc-vcd "$data/out.mpg") "
done
rm -f "$data/out.mpg"

printf 'file: %s bytes, %s runs, median seconds\n' "$size" "$runs"
# The padded copy flushes its output to disk before it reports success; "cp + sync" is the
# same durability, plain cp leaves the data in the page cache.
label() {
    case "$1" in
        tolvane) echo "tolvane padded copy" ;;
        cp) echo "cp (page cache only)" ;;
        cpsync) echo "cp + sync (flushed)" ;;
        ffmpeg) echo "ffmpeg -c copy -target ntsc-vcd" ;;
    esac
}
for tool in tolvane cp cpsync ffmpeg; do
    printf '%-34s %.3f\n' "$(label "$tool")" "$(tr ' ' '\n' <<<"${result[$tool]}" | grep . | median)"
done
