#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tolvane and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
"$here/check-package.sh"
cd "$here/../build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
# Each fuzz target for a bounded time (TOLVANE_FUZZ_SECONDS, 60 by default; 0 skips them).
fuzz_seconds="${TOLVANE_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
    "$here/fuzz.sh" "$fuzz_seconds"
fi
