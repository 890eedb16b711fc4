#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tolvane and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
"$here/check-format.sh"
"$here/check-tidy.sh"
"$here/check-package.sh"
cd "$here/../build"
# A test that fails is run once more: the real-libmpv playback tests can miss a frame deadline on a
# loaded machine. A failure that repeats still fails the run.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2
# The writing commands killed at random moments (TOLVANE_CRASH_RUNS runs, 200 by default).
"$here/crash-test.sh"
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
"$here/test-asan.sh"
# Each fuzz target for a bounded time (TOLVANE_FUZZ_SECONDS, 30 by default; 0 skips them).
fuzz_seconds="${TOLVANE_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" -gt 0 ]; then
    "$here/fuzz.sh" "$fuzz_seconds"
fi
