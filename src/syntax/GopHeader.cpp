/*
 * Packs and unpacks the four time-code bytes behind the GOP start code. WriteGopHeader reverses
 * ReadGopHeader, except that it always sets the marker bit that reading skips.
 */
#include "syntax/GopHeader.h"

#include "syntax/Bits.h"

namespace tolvane::syntax {

GopHeader ReadGopHeader(const GopHeaderBytes& b) {
    GopHeader h;
    h.dropFrame = (b[0] & 0x80) != 0;
    h.hours = (b[0] >> 2) & 0x1F;
    h.minutes = ((b[0] & 0x03) << 4) | (b[1] >> 4);
    // The mask 0x07 skips the marker bit at 0x08.
    h.seconds = ((b[1] & 0x07) << 3) | (b[2] >> 5);
    h.pictures = ((b[2] & 0x1F) << 1) | (b[3] >> 7);
    h.closedGop = (b[3] & 0x40) != 0;
    h.brokenLink = (b[3] & 0x20) != 0;
    return h;
}

std::optional<GopHeaderBytes> WriteGopHeader(const GopHeader& h) {
    if (!FitsBits(h.hours, 5) || !FitsBits(h.minutes, 6) || !FitsBits(h.seconds, 6) ||
        !FitsBits(h.pictures, 6))
        return std::nullopt;
    // 1:02:03 with picture 4 gives 04 28 62 00, which ReadGopHeader reads back unchanged.
    return GopHeaderBytes{
        Byte((h.dropFrame ? 0x80 : 0) | (h.hours << 2) | (h.minutes >> 4)),
        Byte(((h.minutes & 0x0F) << 4) | 0x08 | (h.seconds >> 3)),  // 0x08: the marker bit
        Byte(((h.seconds & 0x07) << 5) | (h.pictures >> 1)),
        Byte(((h.pictures & 0x01) << 7) | (h.closedGop ? 0x40 : 0) | (h.brokenLink ? 0x20 : 0)),
    };
}

}  // namespace tolvane::syntax
