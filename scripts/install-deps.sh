#!/usr/bin/env bash
# Installs the Debian packages that Tolvane's build, program and tests need. Does nothing when they
# are all present. Run as root (or with sudo available).
set -euo pipefail

packages=(
    cmake g++ make pkg-config git
    qt6-base-dev libgl-dev        # the windows
    libqcustomplot-dev            # the bit-rate window's graphs (its Qt 6 build, libQCustomPlotQt6)
    libmpv-dev                    # playback and the media service
    libcli11-dev nlohmann-json3-dev  # tolvane-cli's arguments and its JSON
    gettext                       # the English message catalogue (msgfmt, xgettext)
    libgtest-dev                  # tests
    strace                        # tests: system calls of the command line made to fail
    clang libclang-rt-14-dev      # the fuzz targets (libFuzzer, sanitizers)
    clang-format clang-tidy       # the format and lint checks
    fonts-ipafont-gothic          # Japanese captions
    qt6-translations-l10n         # Qt's own buttons and file dialog in Japanese
    ffmpeg mjpegtools bc          # fixtures, tests and benchmarks
    vcdimager time                # the DAT fixture and benchmark (Video-CD images), memory use
    xvfb xauth                    # screenshots of the real windows
    librsvg2-bin                  # the icon's PNG sizes
    dpkg-dev file                 # the Debian package (dpkg-shlibdeps)
    lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin xdg-utils man-db
    bash-completion               # ... and the package checks
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
