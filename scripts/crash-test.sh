#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The kill test of the writing commands (tests/crash/kill-writes.sh) with a bounded number of runs:
# TOLVANE_CRASH_RUNS, 200 by default (about a minute); 0 skips it. Run the script itself with
# a larger count for a longer search.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runs="${TOLVANE_CRASH_RUNS:-200}"
[ "$runs" -gt 0 ] || exit 0
exec "$here/../tests/crash/kill-writes.sh" "$runs" "$here/../build/tolvane-cli"
