// The code tables of the sequence header and the audio frame header: what each code stands for,
// with the text the program shows for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tolvane::syntax {

// picture_rate: codes 1..8; 0 and 9..15 stand for no rate.
struct FrameRate {
    int code;
    std::int64_t numerator;  // frames per second as an exact fraction
    std::int64_t denominator;
    const char* text;  // three decimals, "29.970"
};
std::span<const FrameRate> FrameRates();
// The rate of a picture_rate code; nothing for codes without a rate.
std::optional<FrameRate> FrameRateOfCode(int code);

// pel_aspect_ratio (the height of a pel over its width): codes 1..14; 0 and 15 stand for none.
struct AspectRatio {
    int code;
    const char* text;  // four decimals, "1.0950"
};
std::span<const AspectRatio> AspectRatios();

// The bit-rate index of an MPEG-1 Layer II frame header, all 16 indexes: 0 is the free format, 15
// is not allowed. (The layer bits are not consulted where the program shows the rate.)
struct AudioBitRate {
    int index;
    std::int32_t bitsPerSecond;  // 0 for the free format and the bad index
    const char* text;            // "224000", "Free", "Bad"
};
std::span<const AudioBitRate> AudioBitRates();

// The bit rate in kbit/s of an MPEG-1 audio frame header for the 2-bit layer code (3 Layer I, 2
// Layer II, 1 Layer III) and the bit-rate index 1..14; nothing for layer code 0, the free format
// (index 0) and the bad index 15.
std::optional<int> Mpeg1AudioKilobitsPerSecond(int layerCode, int bitRateIndex);

// The sampling-frequency index of an MPEG-1 frame header: 0..3, 3 is reserved.
struct SamplingRate {
    int index;
    std::int32_t hertz;  // 0 for the reserved index
    const char* text;    // "44100", "Reserved"
};
std::span<const SamplingRate> SamplingRates();

}  // namespace tolvane::syntax
