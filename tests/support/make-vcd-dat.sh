#!/usr/bin/env bash
# Writes a small Video-CD DAT file (RIFF, form type CDXA) from the first packs of a Video-CD MPEG
# stream whose packs are 2,324 bytes long (as mplex -f 1 makes them).
# Usage: make-vcd-dat.sh SOURCE.mpg TARGET.DAT [PACKS]   (PACKS: 4 unless given)
#
# Layout: "RIFF", the RIFF size, "CDXA"; a "fmt " chunk of 16 bytes (the XA attributes of the
# file's directory record, "XA" signature, file number 1); a "data" chunk of whole 2,352-byte
# Mode 2 Form 2 sectors, each: 12 sync bytes, the sector address as BCD minutes, seconds, frames
# and the mode byte 2, the 8-byte subheader twice 01 01 62 00 (file 1, channel 1, real-time video
# form 2), the 2,324-byte pack, and a zero EDC (an EDC is optional in form 2).
set -euo pipefail
source=$1 target=$2 packs=${3:-4}

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
bcd() { printf "\\x$(printf %02d "$1")"; }

data=$((packs * 2352))
{
    printf 'RIFF'; le32 $((4 + 8 + 16 + 8 + data)); printf 'CDXA'
    printf 'fmt '; le32 16
    printf '\x00\x00\x00\x00\x15\x55XA\x01\x00\x00\x00\x00\x00\x00\x00'
    printf 'data'; le32 "$data"
    for ((i = 0; i < packs; i++)); do
        lba=$((150 + 225 + i))   # after the two-second pregap and the first track's sectors
        printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00'
        bcd $((lba / 4500)); bcd $((lba / 75 % 60)); bcd $((lba % 75)); printf '\x02'
        printf '\x01\x01\x62\x00\x01\x01\x62\x00'
        dd if="$source" bs=2324 skip="$i" count=1 status=none
        printf '\x00\x00\x00\x00'
    done
} > "$target"
