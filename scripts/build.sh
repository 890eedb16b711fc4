#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Tolvane into build/ (Release, warnings as errors; Ninja when it is installed
# and no generator is given). Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
if [[ " $* " != *" -G"* ]] && [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOLVANE_WERROR=ON "${generator[@]}" "$@" >/dev/null
cmake --build build -j "$(nproc)"
