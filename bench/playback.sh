#!/usr/bin/env bash
# The playback window on a virtual X display (Xvfb, software GL), driven as a user drives it: the
# main window opens a 60-second NTSC Video-CD stream (made under bench/data/ on the first run), its
# play button opens the playback window, and the picture is looked for on the screen.
# Usage: bench/playback.sh [RUNS]
# Prints, for each run: the time from the play button to the first picture on screen, the share of
# one core the program takes while playing at normal speed (its own process, libmpv's threads
# included), and the median time of a frame step from the click to the new picture on screen;
# then checks them against 500 ms, a third of a core and 60 ms. Then, without a display, a 303 MB
# stream joined by cat of 175 parts of 6 to 14 seconds in five colours (made under bench/data/ on
# the first run), whose clock starts again at every joint: the time from the play button to
# playing, and position bar seeks into the middle and anywhere, each to the picture asked for
# (the middle one compared with ffmpeg's decode); checked against 100 ms for the middle.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j2 --target tolvane-bench-play tolvane-bench-joined >/dev/null
mkdir -p "$here/bench/data"
file="$here/bench/data/play-vcd.mpg"
if [ ! -f "$file" ]; then
    ffmpeg -v error -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
        -f lavfi -i sine=frequency=440:sample_rate=44100 -t 60 -target ntsc-vcd \
        -metadata comment= "$file.tmp.mpg"
    mv "$file.tmp.mpg" "$file"
fi
status=0
for ((i = 1; i <= runs; i++)); do
    out="$(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        "$here/build/tolvane-bench-play" "$file" 10 60 2>/dev/null)"
    echo "run $i:"
    echo "$out" | sed 's/^/  /'
    first=$(echo "$out" | sed -n 's/^first picture .*: \([0-9.]*\) ms$/\1/p')
    cpu=$(echo "$out" | sed -n 's/^playing .*: \([0-9.]*\) % of one core$/\1/p')
    step=$(echo "$out" | sed -n 's/^frame step.*median \([0-9.]*\) ms.*/\1/p')
    if [ -z "$first" ] || [ -z "$cpu" ] || [ -z "$step" ]; then
        echo "  the run gave no figures" >&2
        status=1
        continue
    fi
    (($(echo "$first > 500" | bc))) && { echo "  first picture later than 500 ms"; status=1; }
    (($(echo "$cpu > 33.3" | bc))) && { echo "  more than a third of a core"; status=1; }
    (($(echo "$step > 60" | bc))) && { echo "  frame step slower than 60 ms"; status=1; }
done
joined="$here/bench/data/joined-parts.mpg"
if [ ! -f "$joined" ]; then
    i=0
    for hue_seconds in 0:6 60:8 120:10 180:12 240:14; do
        ffmpeg -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
            -f lavfi -i sine=frequency=440:sample_rate=44100 -vf "hue=h=${hue_seconds%%:*}" \
            -t "${hue_seconds##*:}" -target ntsc-vcd -metadata comment= "$here/bench/data/part$i.mpg"
        i=$((i + 1))
    done
    parts=()
    for _ in $(seq 1 35); do
        for k in 0 1 2 3 4; do parts+=("$here/bench/data/part$k.mpg"); done
    done
    cat "${parts[@]}" > "$joined.tmp" && mv "$joined.tmp" "$joined"
fi
echo "joined stream ($(($(stat -c %s "$joined") / 1000000)) MB, 175 parts):"
if ! out="$("$here/build/tolvane-bench-joined" "$joined" 20 2>/dev/null)"; then
    echo "  a seek of the joined stream missed its picture"
    status=1
fi
echo "$out" | sed 's/^/  /'
middle=$(echo "$out" | sed -n 's/^seek into the middle .*: \([0-9.]*\) ms.*/\1/p')
if [ -z "$middle" ]; then
    echo "  the joined stream gave no figures" >&2
    status=1
elif (($(echo "$middle > 100" | bc))); then
    echo "  seek into the middle slower than 100 ms"
    status=1
fi
exit $status
