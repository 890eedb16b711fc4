#!/usr/bin/env bash
# Kills `write` inside its positioned writes on a large joined stream (every repeat of the sequence
# header rewritten) and checks that `restore` makes the file whole each time. The stream is the
# ffmpeg Video-CD fixture joined to itself up to SIZE_MB (303 by default); strace holds the
# command in its Nth positioned write, where it is killed.
# Usage: tests/crash/kill-big-rewrite.sh [SIZE_MB] [TOLVANE_CLI]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
size_mb="${1:-303}"
cli="${2:-$here/../../build/tolvane-cli}"
fixture="$here/../fixtures/ffmpeg-ntsc-vcd.mpg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
parts=$(( size_mb * 1000000 / $(stat -c %s "$fixture") ))
for _ in $(seq "$parts"); do cat "$fixture"; done > "$work/big.mpg"
original=$(sha256sum "$work/big.mpg" | cut -d' ' -f1)
cp "$work/big.mpg" "$work/counted.mpg"
repeats=$("$cli" write "$work/counted.mpg" --aspect 1.0950 --no-recovery --json 2>/dev/null |
    sed -n 's/.*"SequenceHeadersRewritten": \([0-9]*\).*/\1/p')
rm -f "$work/counted.mpg"
failures=0
# The recovery file is the first positioned write; then the first sequence header, the audio
# header and the repeats.
for n in 2 3 4 $(( repeats / 2 )) $(( repeats + 1 )) $(( repeats + 2 )); do
    cp "$work/big.mpg" "$work/s.mpg"
    rm -f "$work/s.TVN"
    strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_exit=60000000:when="$n" \
        "$cli" write "$work/s.mpg" --aspect 1.0950 -q >/dev/null 2>&1 &
    tracer=$!
    # Wait until the command stands in its Nth write: the file then differs or the wait ends.
    for _ in $(seq 600); do
        [ -f "$work/s.TVN" ] && ! cmp -s "$work/s.mpg" "$work/big.mpg" && break
        sleep 0.1
    done
    pkill -9 -f "tolvane-cli write $work/s.mpg" || true
    { wait "$tracer"; } 2>/dev/null || true
    changed=$(cmp -l "$work/s.mpg" "$work/big.mpg" 2>/dev/null | wc -l || true)
    if [ -f "$work/s.TVN" ]; then "$cli" restore "$work/s.mpg" -q || true; fi
    if [ "$(sha256sum "$work/s.mpg" | cut -d' ' -f1)" = "$original" ]; then
        echo "killed in write $n: $changed bytes changed, whole after restore"
    else
        echo "FAIL: killed in write $n: not whole after restore" >&2
        failures=$((failures + 1))
    fi
done
echo "big rewrite kill test: ${size_mb} MB, $repeats sequence headers; failures: $failures"
[ "$failures" -eq 0 ]
