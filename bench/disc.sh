#!/usr/bin/env bash
# Extracting the MPEG tracks of a Video-CD disc image (`tolvane-cli dat2mpg IMAGE --track N
# TARGET` for each) against `cp` + `sync` of the image's bytes (the extraction flushes its output
# to disk before it puts it in place). Target: within 1.2 times the copy. The image (about 650 MB:
# the 30-minute stream of bench/dat.sh twice, laid out by `vcdimager -t vcd2`) is made under
# bench/data/ (git-ignored) when missing. Each extraction is first checked against the stream
# that went onto the image (less the zero-filled sectors ffmpeg's Video-CD muxer puts in, which
# hold no pack and are left out, as bench/dat.sh explains).
# Prints the median of RUNS runs (default 3) of each on a warm page cache, in seconds.
# Usage: bench/disc.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-3}
CLI=${CLI:-build/tolvane-cli}
DATA=bench/data
mkdir -p "$DATA"
[[ -x $CLI ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

source bench/long-stream.sh
make_long_stream
if [[ ! -s $DATA/disc.bin || ! -s $DATA/disc.cue ]]; then
    (cd "$DATA" && vcdimager -t vcd2 -c disc.cue -b disc.bin long.mpg long.mpg >/dev/null)
fi
image=$DATA/disc.cue
out=$DATA/disc-out
mkdir -p "$out"
cat "$DATA/disc.bin" > /dev/null  # warm the page cache
mapfile -t tracks < <("$CLI" tracks "$image" | awk '$2 == "MPEG" {print $1}')
[[ ${#tracks[@]} -gt 0 ]] || { echo "no MPEG track in $image" >&2; exit 1; }

for t in "${tracks[@]}"; do
    "$CLI" dat2mpg "$image" --track "$t" "$out/track$t.mpg"
    cmp -s <(tr -d '\000' < "$out/track$t.mpg") <(tr -d '\000' < "$DATA/long.mpg") ||
        { echo "track $t differs from long.mpg" >&2; exit 1; }
done

extract() { for t in "${tracks[@]}"; do "$CLI" dat2mpg "$image" --track "$t" "$out/track$t.mpg"; done; }
median() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

tolvane="" copy=""
for _ in $(seq "$RUNS"); do
    rm -f "$out"/*; sync
    tolvane+="$(timeit extract) "
    rm -f "$out"/*; sync
    copy+="$(timeit sh -c "cp '$DATA/disc.bin' '$out/disc.bin' && sync '$out/disc.bin'") "
done
rm -rf "$out"

t=$(tr ' ' '\n' <<<"$tolvane" | grep . | median)
c=$(tr ' ' '\n' <<<"$copy" | grep . | median)
printf 'image: %s bytes, %s MPEG tracks, %s runs, median seconds\n' \
    "$(stat -Lc %s "$DATA/disc.bin")" "${#tracks[@]}" "$RUNS"
printf '%-40s %s\n' "tolvane-cli dat2mpg --track (each track)" "$t" "cp + sync of the image" "$c"
printf 'ratio: %s (target 1.2)\n' "$(echo "scale=2; $t / $c" | bc)"
