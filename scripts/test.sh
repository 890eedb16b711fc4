#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian machine, builds Tolvane and runs every test and check, stage by stage;
# at the end (also after a failure) prints each stage's wall time and the processor time its
# processes took (on a loaded machine the processor time is the steadier measure).
set -euo pipefail
cd "$(dirname "$0")/.."

# The processor seconds (user + system) of every finished child process so far: fields 16 and 17
# of this shell's /proc stat line, in clock ticks (read without a subshell, whose count starts at 0).
ticks=$(getconf CLK_TCK)
child_cpu() {
    local fields
    read -r -a fields </proc/$$/stat
    echo $(((fields[15] + fields[16]) / ticks))
}
report=() started=$SECONDS
print_report() {
    local status=$?
    echo
    echo "Stage times (wall, processor):"
    printf '  %s\n' "${report[@]}"
    printf '  %-34s %5ds\n' "total" $((SECONDS - started))
    return $status
}
trap print_report EXIT
# stage NAME COMMAND...: runs the command as one stage of the report.
stage() {
    local name=$1 t0=$SECONDS c0
    shift
    c0=$(child_cpu)
    echo "== $name" >&2
    if "$@"; then
        report+=("$(printf '%-34s %5ds %6ds' "$name" $((SECONDS - t0)) $(($(child_cpu) - c0)))")
    else
        report+=("$(printf '%-34s %5ds %6ds  FAILED' "$name" $((SECONDS - t0)) $(($(child_cpu) - c0)))")
        return 1
    fi
}

stage "install the Debian packages" scripts/install-deps.sh
stage "build (release)" scripts/build.sh
stage "format" scripts/check-format.sh
stage "clang-tidy" scripts/check-tidy.sh
stage "package and its checks" scripts/check-package.sh
stage "tests" scripts/run-tests.sh build
# The writing commands killed at random moments (TOLVANE_CRASH_RUNS runs, 200 by default).
stage "kill test" scripts/crash-test.sh
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer; the same build
# holds the fuzz targets.
stage "sanitizer build and tests" scripts/test-asan.sh
# Each fuzz target for a bounded time (TOLVANE_FUZZ_SECONDS, 30 by default; 0 skips them), as many
# at a time as there are cores.
fuzz_seconds="${TOLVANE_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" -gt 0 ]; then
    stage "fuzzing" scripts/fuzz.sh "$fuzz_seconds"
fi
