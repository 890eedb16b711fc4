#!/usr/bin/env bash
# A big stream on a slow disk: the main window, given the file on its command line, is shown as
# soon as the file's first packs are read and counts the frames beside its own thread; the count
# (the same walk that `tolvane-cli info` makes) is timed against `cat` reading the file from the
# same disk.
#
# The disk is slowed by a cgroup read limit on the block device that holds bench/data (cgroup v2
# io.max, else v1 blkio.throttle.read_bps_device; needs root), and before every run the file's
# pages are dropped from the page cache (dd iflag=nocache), so each run reads from the disk.
# Usage (needs a display; under Xvfb start the server with -noreset):
#   xvfb-run -a -s "-noreset" bench/slowdisk.sh [MB_PER_SECOND] [RUNS]
# The stream is bench/data/joined.mpg (as bench/info.sh builds it, 316 MB). Prints one line a
# run: the time to the mapped window, the count, and cat, in milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."
MBPS=${1:-50}
RUNS=${2:-3}
DATA=bench/data
FILE=$DATA/joined.mpg
mkdir -p "$DATA"
[[ -x build/tolvane && -x build/tolvane-cli ]] || { echo "build first: scripts/build.sh" >&2; exit 1; }

if [[ ! -s $FILE ]]; then
    ffmpeg -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
        -f lavfi -i sine=frequency=440:sample_rate=44100 -t 20 -target ntsc-vcd "$DATA/part.mpg"
    parts=()
    for _ in $(seq 1 90); do parts+=("$DATA/part.mpg"); done
    cat "${parts[@]}" > "$FILE.tmp" && mv "$FILE.tmp" "$FILE"
fi
sync "$FILE"

# The whole disk under the file system of bench/data, as MAJOR:MINOR.
dev=$(stat -c %d "$FILE")
disk="$((dev >> 8)):$((dev & 0xff))"
if [[ -e /sys/dev/block/$disk/partition ]]; then
    disk=$(cat "$(readlink -f "/sys/dev/block/$disk/..")/dev")
fi
limit=$((MBPS * 1000 * 1000))

# A cgroup of our own with the read limit; the runs start from a shell moved into it.
group=""
if [[ -e /sys/fs/cgroup/cgroup.controllers ]] && grep -qw io /sys/fs/cgroup/cgroup.controllers; then
    group=/sys/fs/cgroup/tolvane-slowdisk.$$
    mkdir "$group"
    echo "$disk rbps=$limit" > "$group/io.max"
elif [[ -w /sys/fs/cgroup/blkio ]]; then
    group=/sys/fs/cgroup/blkio/tolvane-slowdisk.$$
    mkdir "$group"
    echo "$disk $limit" > "$group/blkio.throttle.read_bps_device"
else
    echo "no cgroup read limit here: the runs read at the disk's own speed" >&2
fi
cleanup() { [[ -n $group ]] && rmdir "$group" 2>/dev/null || true; }
trap cleanup EXIT

throttled() {
    (
        [[ -n $group ]] && echo "$BASHPID" > "$group/cgroup.procs"
        "$@"
    )
}
evict() { dd if="$FILE" iflag=nocache count=0 status=none; }
ms() { echo $((($2 - $1) / 1000000)); }

window() {
    local start end pid
    start=$(date +%s%N)
    build/tolvane "$FILE" &
    pid=$!
    until xwininfo -name 'Tolvane        Halvorn.' 2>/dev/null | grep -q 'IsViewable'; do
        kill -0 "$pid" 2>/dev/null || { echo "tolvane ended before its window was shown" >&2; exit 1; }
        sleep 0.005
    done
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ms "$start" "$end"
}
timed() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ms "$start" "$end"
}

echo "$(basename "$FILE"): $(($(stat -c %s "$FILE") / 1000000)) MB, read limit ${MBPS} MB/s on $disk"
printf '%-4s %14s %18s %10s %8s\n' run "window shown" "count (cli info)" cat ratio
for ((i = 1; i <= RUNS; i++)); do
    evict
    w=$(throttled window)
    evict
    c=$(throttled timed build/tolvane-cli info "$FILE")
    evict
    k=$(throttled timed cat "$FILE")
    printf '%-4s %11s ms %15s ms %7s ms %8s\n' "$i" "$w" "$c" "$k" "$(echo "scale=2; $c / $k" | bc)"
done
