#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs each of them for
# a bounded time. Fails on a crash, a hang (an input taking over 10 s), a leak or a sanitizer report.
# Seeds: the checked-in corpus fuzz/corpus/TARGET and the test fixtures; new inputs go to a
# scratch corpus under build-fuzz/ that later runs continue from.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 s, every target)
# A longer run: scripts/fuzz.sh 1800 stream_analysis
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
all=(stream_analysis stream_reader recovery_record batch_headers settings_text shift_jis numbers dat_conversion gop_scan bitrate_model cue_sheet disc_track)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON \
    -DTOLVANE_BUILD_GUI=OFF -DTOLVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
    scratch="build-fuzz/corpus/$t"
    mkdir -p "$scratch" "build-fuzz/artifacts/$t"
    seeds=("$scratch")
    [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
    case "$t" in stream_analysis | stream_reader | dat_conversion | gop_scan | bitrate_model | disc_track) seeds+=(tests/fixtures) ;; esac
    echo "== fuzz_$t for ${seconds}s" >&2
    if ! "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$(case "$t" in stream_analysis | stream_reader | dat_conversion | gop_scan | bitrate_model | disc_track) echo 65536 ;; *) echo 4096 ;; esac)" -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t/" \
        "${seeds[@]}" 2>"build-fuzz/fuzz_$t.log"; then
        tail -n 60 "build-fuzz/fuzz_$t.log" >&2
        echo "fuzz_$t FAILED; the input is under build-fuzz/artifacts/$t/" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/fuzz_$t.log" | tail -n 2 >&2 || true
    fi
done
exit $status
