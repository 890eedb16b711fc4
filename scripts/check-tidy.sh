#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the project's .clang-tidy over the sources of src/ and cli/ (the core, the
# command line and the Qt windows; not the tests) in the build folder's compile database, as many
# files at a time as there are cores; fails on any finding. The build must have run (the windows'
# sources include what moc generates).
# Usage: scripts/check-tidy.sh [BUILD-DIR [FILE...]]   (build/ and every file unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'src/*.cpp' 'cli/*.cpp')
fi
# The compile database holds GCC's flags; clang does not know all of its warning options.
printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
echo "check-tidy: ${#files[@]} files without findings"
