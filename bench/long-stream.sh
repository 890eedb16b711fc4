# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: bench/data/long.mpg, one 30-minute ffmpeg -target ntsc-vcd encode
# of a test picture and a tone (about 310 MB), made once under a temporary name and kept
# (bench/data is git-ignored).
LONG_STREAM=bench/data/long.mpg
make_long_stream() {
    mkdir -p bench/data
    [[ -s $LONG_STREAM ]] && return
    ffmpeg -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001 \
        -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1800 -target ntsc-vcd "$LONG_STREAM.tmp.mpg"
    mv "$LONG_STREAM.tmp.mpg" "$LONG_STREAM"
}
