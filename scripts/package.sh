#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tolvane and makes its Debian package,
# build/tolvane_VERSION_ARCH.deb. Install it with: sudo apt install ./build/tolvane_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/../build"
rm -f tolvane_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/tolvane_*.deb
