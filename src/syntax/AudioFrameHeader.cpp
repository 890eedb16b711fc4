/*
 * Converts the MPEG audio frame header between bytes and fields and derives a frame's byte length
 * from them. ReadAudioFrameHeader checks the sync, takes the ID, layer and protection bits from
 * the second byte and passes bytes 3 and 4 to ReadAudioHeaderTail; WriteAudioHeaderTail turns
 * those fields back into the two bytes. AudioFrameLength checks usability before it indexes its
 * rate tables.
 */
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
    // The fields were checked to fit, so no sum carries into a neighbour: bit-rate index 11,
    // sampling index 1 and padding give 11*16 + 4 + 2 = 182 (0xB6).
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
    // The second byte holds ID in bit 3, layer in bits 2..1 and protection in bit 0; the sync only
    // tests its high four bits, so ID 0 passes as well.
    h.id = (b[1] >> 3) & 0x01;
    h.layer = (b[1] >> 1) & 0x03;
    h.protection = (b[1] & 0x01) == 0;  // the bit is 0 when a CRC follows
    h.tail = ReadAudioHeaderTail({b[2], b[3]});
    return h;
}

bool IsUsableAudioFrameHeader(const AudioFrameHeader& h) {
    return h.layer != 0 && h.tail.bitRateIndex != 15 && h.tail.samplingRateIndex != 3;
}

std::optional<std::size_t> AudioFrameLength(const AudioFrameHeader& h) {
    if (!IsUsableAudioFrameHeader(h) || h.tail.bitRateIndex == 0) return std::nullopt;
    // Bit rates in kbit/s by layer (Layer I, II, III) and bit-rate index 1..14.
    static constexpr int kMpeg1[3][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static constexpr int kLowRates[2][14] = {
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static constexpr int kSampling[3] = {44100, 48000, 32000};
    // Layer codes 3, 2 and 1 map to rows 0, 1 and 2; code 0 was excluded by the usability check.
    const int layerIndex = 3 - h.layer;  // 0 Layer I, 1 Layer II, 2 Layer III
    const bool mpeg1 = h.id == 1;
    const int kbps = mpeg1 ? kMpeg1[layerIndex][h.tail.bitRateIndex - 1]
                           : kLowRates[layerIndex == 0 ? 0 : 1][h.tail.bitRateIndex - 1];
    // ID 0 halves the frequencies to 22050, 24000 and 16000 Hz.
    const int sampling = kSampling[h.tail.samplingRateIndex] / (mpeg1 ? 1 : 2);
    const std::size_t padding = h.tail.padding ? 1 : 0;
    const auto bitRate = static_cast<std::size_t>(kbps) * 1000;
    const auto rate = static_cast<std::size_t>(sampling);
    if (layerIndex == 0) return (12 * bitRate / rate + padding) * 4;
    // Layer III of the lower sampling frequencies codes half as many samples a frame.
    const std::size_t factor = (layerIndex == 2 && !mpeg1) ? 72 : 144;
    // MPEG-1 Layer II at 192 kbit/s and 48000 Hz gives 144*192000/48000 = 576 bytes, 577 padded;
    // MPEG-2 Layer III at 64 kbit/s and 24000 Hz gives 72*64000/24000 = 192. Integer division
    // truncates, as at 44100 Hz.
    return factor * bitRate / rate + padding;
}

}  // namespace tolvane::syntax
