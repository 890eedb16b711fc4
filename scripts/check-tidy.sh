#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the core's sources and the command line's
# (src/ and cli/ without the Qt windows under ui/ folders, whose parent-owned widgets the leak
# checker cannot follow; not the tests), in the build folder's compile database; fails on any
# finding.
# Usage: scripts/check-tidy.sh [BUILD-DIR]   (build/ unless given; configured already)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
mapfile -t files < <(git ls-files 'src/*.cpp' 'cli/*.cpp' | grep -v '/ui/')
# The compile database holds GCC's flags; clang does not know all of its warning options.
printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 8 "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
echo "check-tidy: ${#files[@]} files without findings"
