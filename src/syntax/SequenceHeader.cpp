/*
 * Converts between the eight bytes behind a sequence header start code and the SequenceHeader
 * fields. Reading ignores the marker bit, and writing sets it after checking every field against
 * its bit width. So a read followed by a write gives back the same bytes only when the marker bit
 * was set.
 */
#include "syntax/SequenceHeader.h"

#include "syntax/Bits.h"

namespace tolvane::syntax {

SequenceHeader ReadSequenceHeader(const SequenceHeaderBytes& b) {
    SequenceHeader h;
    // 12 bits: all of b[0], then the high nibble of b[1]; 352 is b[0] = 0x16 with a high nibble of
    // 0.
    h.horizontalSize = b[0] * 16 + (b[1] >> 4);
    h.verticalSize = (b[1] & 0x0F) * 256 + b[2];
    h.aspectRatioCode = b[3] >> 4;
    h.frameRateCode = FrameRateCodeOfByte4(b[3]);
    h.bitRateUnits = b[4] * 1024 + b[5] * 4 + (b[6] >> 6);
    h.vbvUnits = (b[6] & 0x1F) * 32 + (b[7] >> 3);
    h.trailingBits = b[7] & 0x07;
    return h;
}

std::optional<SequenceHeaderBytes> WriteSequenceHeader(const SequenceHeader& h) {
    if (!FitsBits(h.horizontalSize, 12) || !FitsBits(h.verticalSize, 12) ||
        !FitsBits(h.aspectRatioCode, 4) || !FitsBits(h.frameRateCode, 4) ||
        !FitsBits(h.bitRateUnits, 18) || !FitsBits(h.vbvUnits, 10))
        return std::nullopt;
    return SequenceHeaderBytes{
        Byte(h.horizontalSize / 16),
        Byte((h.horizontalSize % 16) * 16 + h.verticalSize / 256),
        Byte(h.verticalSize % 256),
        Byte(h.aspectRatioCode * 16 + h.frameRateCode),
        Byte(h.bitRateUnits / 1024),
        Byte((h.bitRateUnits / 4) % 256),
        Byte((h.bitRateUnits % 4) * 64 + 0x20 + h.vbvUnits / 32),  // 0x20: the marker bit
        Byte((h.vbvUnits % 32) * 8 + (h.trailingBits & 0x07)),
    };
}

}  // namespace tolvane::syntax
