#!/usr/bin/env bash
# Start-up to a shown main window, with a file named on the command line.
# Usage (needs a display; under Xvfb start the server with -noreset, since a server that resets
# when its last client leaves refuses the next run: xvfb-run -a -s "-noreset" bench/startup.sh …):
#   bench/startup.sh FILE [RUNS]
# Prints the time from starting build/tolvane until its main window is mapped, once per run, in
# milliseconds. The program's settings file is left as the runs find it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
file="$1"
runs="${2:-5}"
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$here/build/tolvane" "$file" &
    pid=$!
    until xwininfo -name 'Tolvane        Halvorn.' 2>/dev/null | grep -q 'IsViewable'; do
        kill -0 "$pid" 2>/dev/null || { echo "tolvane ended before its window was shown" >&2; exit 1; }
        sleep 0.005
    done
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) ms"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
