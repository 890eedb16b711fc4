#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian machine with what the build needs (no test tools), builds just what the
# package holds (the two programs and their data files: no tests) into build-package/, and makes
# the Debian package there, build-package/tolvane_VERSION_ARCH.deb. Install it with:
#   sudo apt install ./build-package/tolvane_*.deb
# Compiler warnings do not stop this build (TOLVANE_WERROR is off): a newer compiler may warn where
# ours does not.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build-only
generator=()
command -v ninja >/dev/null && [ ! -f build-package/CMakeCache.txt ] && generator=(-G Ninja)
cmake -S . -B build-package "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_WERROR=OFF \
    -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_FUZZ=OFF -DTOLVANE_SANITIZE=OFF "$@" >/dev/null
cmake --build build-package -j "$(nproc)"
cd build-package
rm -f tolvane_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/tolvane_*.deb
