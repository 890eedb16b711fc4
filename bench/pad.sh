#!/usr/bin/env bash
# The padded copy against `cp` of the same file and against ffmpeg's Video-CD remux (the road users
# take today to get a stream with both padding packs). Builds a stream of about 400 MB under
# bench/data/ (git-ignored) from the mplex fixture with its audio padding pack cut out, repeated.
# Times `tolvane-cli pad` as a user runs it (analysis, copy under a temporary name, flush, rename)
# and the copy alone, and prints the median of RUNS runs of each, in seconds, with the command's
# time over that of `cp` + `sync`. Usage: bench/pad.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
runs="${1:-9}"
data="$here/data"
mkdir -p "$data"
cmake --build "$root/build" --target tolvane-bench-pad tolvane-cli >/dev/null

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

# The fast ones take turns, run after run; ffmpeg, fifty times slower and writing as much, runs
# once at the end so that its writing does not weigh on the others.
declare -A result
padded="$data/pad-source_Tolv.MPG"
for _ in $(seq "$runs"); do
    rm -f "$data/out.mpg"; sync
    result[cpsync]+="$(timeit sh -c "cp '$src' '$data/out.mpg' && sync '$data/out.mpg'") "
    rm -f "$data/out.mpg"; sync
    result[cli]+="$(timeit "$root/build/tolvane-cli" pad "$src") "
    rm -f "$padded"; sync
    result[tolvane]+="$("$root/build/tolvane-bench-pad" "$src" "$data/out.mpg") "
    rm -f "$data/out.mpg"; sync
    result[cp]+="$(timeit cp "$src" "$data/out.mpg") "
done
rm -f "$data/out.mpg"; sync
result[ffmpeg]="$(timeit ffmpeg -v error -y -i "$src" -c copy -target ntsc-vcd "$data/out.mpg")"
rm -f "$data/out.mpg" "$padded"

printf 'file: %s bytes, %s runs (ffmpeg: one), median seconds\n' "$size" "$runs"
# The padded copy flushes its output to disk before it reports success; "cp + sync" is the
# same durability, plain cp leaves the data in the page cache.
label() {
    case "$1" in
        cli) echo "tolvane-cli pad" ;;
        tolvane) echo "the padded copy alone" ;;
        cp) echo "cp (page cache only)" ;;
        cpsync) echo "cp + sync (flushed)" ;;
        ffmpeg) echo "ffmpeg -c copy -target ntsc-vcd" ;;
    esac
}
declare -A med
for tool in cli tolvane cp cpsync ffmpeg; do
    med[$tool]="$(tr ' ' '\n' <<<"${result[$tool]}" | grep . | median)"
    printf '%-34s %.3f\n' "$(label "$tool")" "${med[$tool]}"
done
printf '%-34s %.2f\n' "tolvane-cli pad / (cp + sync)" "$(echo "${med[cli]} / ${med[cpsync]}" | bc -l)"
