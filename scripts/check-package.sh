#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package in the build folder and checks it as a user's machine would meet it:
# lintian (no errors), desktop-file-validate, appstreamcli validate, the package's files, its
# dependencies and version, and a smoke test of the unpacked package: tolvane-cli info on a
# fixture, the desktop program under Xvfb, the manual pages, the MIME type of a Video-CD DAT file
# against an ordinary .dat file, and the bash completion.
# Usage: scripts/check-package.sh [BUILD-DIR]   (build/ unless given; built already)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
fixtures="$source_dir/tests/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports and counts a failure
    local what=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok   $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        sed 's/^/     /' "$work/out"
        failures=$((failures + 1))
    fi
}

cd "$build_dir"
rm -f tolvane_*.deb
cpack -G DEB >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=(tolvane_*.deb)
deb="$build_dir/${debs[0]}"
root="$work/root"
dpkg-deb -x "$deb" "$root"
echo "package: $deb"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
check "version $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
depends=$(dpkg-deb -f "$deb" Depends)
has_dependency() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
check "depends on libmpv, Qt 6 Widgets, its Japanese texts and the IPA fonts: $depends" \
    bash -c "$(declare -f has_dependency); depends='$depends'; has_dependency libmpv2 || has_dependency libmpv1; has_dependency libqt6widgets6 && has_dependency qt6-translations-l10n && has_dependency fonts-ipafont-gothic"

lintian_log="$work/lintian"
if lintian --fail-on error --display-level '>=warning' "$deb" >"$lintian_log" 2>&1; then
    echo "ok   lintian: no errors"
    passed=$((passed + 1))
else
    echo "FAIL lintian"
    failures=$((failures + 1))
fi
grep -v 'running with root privileges' "$lintian_log" | sed 's/^/     /' || true

share="$root/usr/share"
expected=(usr/bin/tolvane usr/bin/tolvane-cli usr/share/applications/tolvane.desktop
    usr/share/metainfo/tolvane.metainfo.xml usr/share/mime/packages/tolvane.xml
    usr/share/icons/hicolor/scalable/apps/tolvane.svg usr/share/icons/hicolor/48x48/apps/tolvane.png
    usr/share/icons/hicolor/256x256/apps/tolvane.png usr/share/man/man1/tolvane.1.gz
    usr/share/man/man1/tolvane-cli.1.gz usr/share/bash-completion/completions/tolvane-cli
    usr/share/zsh/vendor-completions/_tolvane-cli
    usr/share/fish/vendor_completions.d/tolvane-cli.fish
    usr/share/doc/tolvane/copyright usr/share/doc/tolvane/changelog.gz)
missing=()
for f in "${expected[@]}"; do [ -e "$root/$f" ] || missing+=("$f"); done
check "the package holds the programs and their data files" bash -c "[ -z '${missing[*]}' ] || { echo 'missing: ${missing[*]}'; exit 1; }"

check "desktop-file-validate" desktop-file-validate "$share/applications/tolvane.desktop"
# The id is kept as "tolvane", the package's and the programs' name, not a reversed domain name.
check "appstreamcli validate" appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$share/metainfo/tolvane.metainfo.xml"

# The packaged programs, run from the unpacked tree with a home of their own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
info="$work/info.txt"
check "tolvane-cli info on a fixture" bash -c \
    "'$root/usr/bin/tolvane-cli' info '$fixtures/mplex-vcd.mpg' >'$info' && grep -q '352×240' '$info' && grep -q '60 Frames' '$info'"
# The desktop program opens a fixture under Xvfb and is still running three seconds later.
check "tolvane starts under Xvfb" xvfb-run -a -s "-screen 0 1024x768x24" bash -c \
    "unset QT_QPA_PLATFORM; '$root/usr/bin/tolvane' '$fixtures/mplex-vcd.mpg' & pid=\$!; sleep 3;
     kill -0 \$pid || exit 1; kill \$pid; wait \$pid || true"

for page in tolvane tolvane-cli; do
    check "man page $page renders without warnings" bash -c \
        "out=\$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l '$share/man/man1/$page.1.gz' 2>&1 >'$work/$page.txt');
         [ -z \"\$out\" ] || { echo \"\$out\"; exit 1; }; grep -q 'EXIT STATUS' '$work/$page.txt'"
done
check "man page tolvane-cli has a section for the info command" grep -qE '^ {3}info$' "$work/tolvane-cli.txt"

# MIME: the packaged type definition in a data folder of its own, asked through shared-mime-info
# (gio) and through xdg-mime; a Video-CD DAT file by its content, an ordinary .dat file not.
mkdir -p "$work/xdg/mime/packages" "$work/files"
cp "$share/mime/packages/tolvane.xml" "$work/xdg/mime/packages/"
update-mime-database "$work/xdg/mime" >/dev/null 2>&1
"$source_dir/tests/support/make-vcd-dat.sh" "$fixtures/mplex-vcd.mpg" "$work/files/AVSEQ01.DAT"
printf 'Level=3\nName=an ordinary data file\n' >"$work/files/notes.dat"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n' >"$work/files/disc.cue"
mime_is() {  # mime_is FILE TYPE
    local by_gio by_xdg
    by_gio=$(XDG_DATA_HOME="$work/xdg" gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p')
    by_xdg=$(XDG_DATA_HOME="$work/xdg" xdg-mime query filetype "$1")
    echo "gio: $by_gio, xdg-mime: $by_xdg"
    [ "$by_gio" = "$2" ] && [ "$by_xdg" = "$2" ]
}
check "a Video-CD DAT file is video/x-cdxa" mime_is "$work/files/AVSEQ01.DAT" video/x-cdxa
check "an ordinary .dat file is text/plain" mime_is "$work/files/notes.dat" text/plain
# A CUE sheet is known by its name alone: xdg-mime outside a desktop session asks file(1), which
# reads only content and calls every text file text/plain, so only the shared database (gio) is
# asked here.
cue_is() {  # cue_is FILE TYPE
    local by_gio
    by_gio=$(XDG_DATA_HOME="$work/xdg" gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p')
    echo "gio: $by_gio"
    [ "$by_gio" = "$2" ]
}
check "a disc image's CUE sheet is application/x-cue" cue_is "$work/files/disc.cue" application/x-cue
check "the desktop entry opens the three MIME types" \
    grep -qE '^MimeType=(.*;)?video/mpeg;(.*;)?video/x-cdxa;(.*;)?application/x-cue;' "$share/applications/tolvane.desktop"

# Bash completion, with the packaged tolvane-cli first on the PATH.
completes() {  # completes "COMMAND LINE " WORD...: the completions hold every WORD
    local line=$1 word
    shift
    COMP_LINE=$line COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tolvane_cli tolvane-cli
    echo "$line -> ${COMPREPLY[*]}"
    for word; do [[ " ${COMPREPLY[*]} " == *" $word "* ]] || return 1; done
}
if [ -r /usr/share/bash-completion/bash_completion ]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
    # shellcheck source=/dev/null
    source "$share/bash-completion/completions/tolvane-cli"
    PATH="$root/usr/bin:$PATH"
    check "completion of the commands" completes "tolvane-cli " info check write calc
    check "completion of a command's options" completes "tolvane-cli write x.mpg --" --vcd --no-recovery --fps
    check "completion of an option's values" completes "tolvane-cli calc --disc " data vcd dvd
fi

echo "package: $passed passed, $failures failed"
[ $failures -eq 0 ]
