#include "syntax/AudioFrameHeader.h"

#include "syntax/Bits.h"

namespace tolvane::syntax {

AudioHeaderTail ReadAudioHeaderTail(const AudioHeaderBytes& b) {
    AudioHeaderTail t;
    t.bitRateIndex = b[0] >> 4;
    t.samplingRateIndex = (b[0] >> 2) & 0x03;
    t.padding = (b[0] & 0x02) != 0;
    t.privateBit = (b[0] & 0x01) != 0;
    t.mode = b[1] >> 6;
    t.modeExtension = (b[1] >> 4) & 0x03;
    t.copyright = (b[1] & 0x08) != 0;
    t.original = (b[1] & 0x04) != 0;
    t.emphasis = b[1] & 0x03;
    return t;
}

std::optional<AudioHeaderBytes> WriteAudioHeaderTail(const AudioHeaderTail& t) {
    if (!FitsBits(t.bitRateIndex, 4) || !FitsBits(t.samplingRateIndex, 2) || !FitsBits(t.mode, 2) ||
        !FitsBits(t.modeExtension, 2) || !FitsBits(t.emphasis, 2))
        return std::nullopt;
    return AudioHeaderBytes{
        Byte(t.bitRateIndex * 16 + t.samplingRateIndex * 4 + (t.padding ? 2 : 0) +
             (t.privateBit ? 1 : 0)),
        Byte(t.mode * 64 + t.modeExtension * 16 + (t.copyright ? 8 : 0) + (t.original ? 4 : 0) +
             t.emphasis),
    };
}

std::optional<AudioFrameHeader> ReadAudioFrameHeader(const std::array<std::uint8_t, 4>& b) {
    if (!IsAudioFrameSync(b[0], b[1])) return std::nullopt;
    AudioFrameHeader h;
    h.id = (b[1] >> 3) & 0x01;
    h.layer = (b[1] >> 1) & 0x03;
    h.protection = (b[1] & 0x01) == 0;  // the bit is 0 when a CRC follows
    h.tail = ReadAudioHeaderTail({b[2], b[3]});
    return h;
}

}  // namespace tolvane::syntax
