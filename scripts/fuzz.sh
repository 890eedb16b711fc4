#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets in the sanitizer build (the asan preset: clang, ASan + UBSan, into
# build-asan/, where scripts/test-asan.sh has built them already) and runs each of them for a
# bounded time, as many at a time as the machine has cores (TOLVANE_FUZZ_JOBS sets the number).
# Fails on a crash, a hang (an input taking over 10 s), a leak or a sanitizer report.
# Seeds: the checked-in corpus fuzz/corpus/TARGET and the test fixtures; new inputs go to a
# scratch corpus build-asan/fuzz-corpus/TARGET that later runs continue from, crashes to
# build-asan/fuzz-artifacts/TARGET.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 s, every target)
# A longer run: scripts/fuzz.sh 1800 stream_analysis
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
all=(stream_analysis stream_reader recovery_record batch_headers settings_text shift_jis numbers dat_conversion gop_scan bitrate_model cue_sheet disc_track)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi

[ -f build-asan/CMakeCache.txt ] || cmake --preset asan >/dev/null
cmake --build build-asan -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export seconds
# fuzz_one TARGET: runs one target; its log is build-asan/fuzz_TARGET.log.
fuzz_one() {
    local t=$1 max_len=4096
    local scratch="build-asan/fuzz-corpus/$t" artifacts="build-asan/fuzz-artifacts/$t" log="build-asan/fuzz_$t.log"
    mkdir -p "$scratch" "$artifacts"
    local seeds=("$scratch")
    [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
    case "$t" in stream_analysis | stream_reader | dat_conversion | gop_scan | bitrate_model | disc_track)
        seeds+=(tests/fixtures)
        max_len=65536
        ;;
    esac
    if ! "build-asan/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$artifacts/" "${seeds[@]}" 2>"$log"; then
        { tail -n 60 "$log"; echo "fuzz_$t FAILED; the input is under $artifacts/"; } >&2
        return 1
    fi
    echo "== fuzz_$t for ${seconds}s: $(grep -E '^stat::number_of_executed_units' "$log" | tr -d ' ')" >&2
}
export -f fuzz_one
# shellcheck disable=SC2016  # "$1" belongs to the inner shell
printf '%s\n' "${targets[@]}" | xargs -P "${TOLVANE_FUZZ_JOBS:-$(nproc)}" -I{} bash -c 'fuzz_one "$1"' _ {}
