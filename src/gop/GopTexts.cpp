#include "gop/GopTexts.h"

#include <cmath>
#include <cstdint>

#include "common/Numbers.h"
#include "syntax/CodeTables.h"

namespace tolvane {
namespace {

constexpr const char* kPictureTypes[8] = {
    "Reserved(0) : ", "I : ",           "P : ",           "B : ",
    "D : ",           "Reserved(5) : ", "Reserved(6) : ", "Reserved(7) : "};

constexpr const char* kAspectRatios[32] = {
    "Forbidden(0)", "1.0000",      "0.6735",       "0.7031",       "0.7615",       "0.8055",
    "0.8437",       "0.8935",      "0.9157",       "0.9815",       "1.0255",       "1.0695",
    "1.0950",       "1.1575",      "1.2015",       "Reserved(15)", "Forbidden(0)", "VGA(1:1)",
    "4:3",          "16:9",        "2.21:1",       "Reserved(5)",  "Reserved(6)",  "Reserved(7)",
    "Reserved(8)",  "Reserved(9)", "Reserved(10)", "Reserved(11)", "Reserved(12)", "Reserved(13)",
    "Reserved(14)", "Reserved(15)"};

constexpr const char* kFrameRates[16] = {
    "Forbidden(0)", "23.976 fps",   "24 fps",       "25 fps",      "29.97 fps",    "30 fps",
    "50 fps",       "59.94 fps",    "60 fps",       "Reserved(9)", "Reserved(10)", "Reserved(11)",
    "Reserved(12)", "Reserved(13)", "Reserved(14)", "Reserved(15)"};

constexpr const char* kAudioLayers[4] = {"Reserved(0)", "MPEG1 Audio Layer 3",
                                         "MPEG1 Audio Layer 2", "MPEG1 Audio Layer 1"};
constexpr const char* kSamplingRates[4] = {"44.1 kHz", "48 kHz", "32 kHz", "Reserved(3)"};
constexpr const char* kAudioModes[4] = {"Stereo", "Joint Stereo", "Dual", "Mono"};

// A frame rate in thousandths of a picture a second: the table's rates (23.976, 29.97, 59.94 and
// the whole ones) exactly. No rate, one below a thousandth, or one beyond any header's (over a
// million, where the steps below would overflow) is 0: no rate known.
std::int64_t RateInThousandths(double frameRate) {
    if (!(frameRate > 0) || frameRate > 1e6) return 0;
    return static_cast<std::int64_t>(std::llround(frameRate * 1000));
}

// Quotients of whole numbers for a divisor above 0: raised to the next whole number, and rounded
// to the nearest with halves to the even neighbour (C++ division truncates toward zero).
std::int64_t DivideCeiling(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b > 0 ? q + 1 : q;
}
std::int64_t DivideRoundingHalfEven(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    if (r < 0) {
        q -= 1;
        r += b;
    }
    if (2 * r > b || (2 * r == b && q % 2 != 0)) ++q;
    return q;
}

template <std::size_t N>
const char* Entry(const char* const (&table)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

}  // namespace

const char* GopPictureTypeText(int codingType) { return Entry(kPictureTypes, codingType); }
const char* GopAspectRatioText(int index) { return Entry(kAspectRatios, index); }
const char* GopFrameRateText(int code) { return Entry(kFrameRates, code); }
double GopFrameRateValue(int code) { return ReadLeadingNumber(GopFrameRateText(code)); }

const char* ClosedGopText(bool closedGop) {
    return closedGop ? "Closed GOP True" : "Closed GOP False";
}
const char* BrokenLinkText(bool brokenLink) {
    return brokenLink ? "Broken Link True" : "Broken Link False";
}
const char* TimeCodeModeText(bool dropFrame) { return dropFrame ? "Drop Frame" : "Non Drop Frame"; }

const char* AudioLayerText(int layerCode) { return Entry(kAudioLayers, layerCode); }
const char* AudioSamplingRateText(int index) { return Entry(kSamplingRates, index); }
const char* AudioModeText(int mode) { return Entry(kAudioModes, mode); }

std::string AudioBitRateText(int layerCode, int bitRateIndex) {
    if (bitRateIndex == 0) return "Free";
    if (bitRateIndex == 15) return "Forbidden(15)";
    const auto kbps = syntax::Mpeg1AudioKilobitsPerSecond(layerCode, bitRateIndex);
    return kbps ? std::to_string(*kbps) + " kbps" : std::string();
}

TimeCodeFrame TimeCodeFrameOf(int hours, int minutes, int seconds, int pictures, double frameRate,
                              bool dropFrame) {
    // The rate as the exact decimal it stands for (29.97 is 29970 / 1000), so that every step
    // below is a division of whole numbers: 25 fps and 0:0:2:8 is 58 pictures, never 57.999.
    const std::int64_t rate = RateInThousandths(frameRate);
    const std::int64_t nominal = DivideRoundingHalfEven(rate, 1000);
    // t = hours × 60 × 60 × rate + minutes × 60 × rate + seconds × rate + pictures, raised.
    const std::int64_t t =
        DivideCeiling((std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds) * rate +
                          std::int64_t{pictures} * 1000,
                      1000);
    TimeCodeFrame result;
    if (dropFrame || rate == 0) {
        result.frame = t;
        return result;
    }
    // n = trunc(t / rate × nominal); h = trunc(n / rate / 3600); m = trunc(n / rate / 60) − h ×
    // 60; s = trunc(n / rate) − (m × 60 + h × 3600); f = trunc(n − (m × 60 + h × 3600 + s) × rate).
    const std::int64_t n = t * 1000 * nominal / rate;
    const std::int64_t h = n * 1000 / (rate * 3600);
    const std::int64_t m = n * 1000 / (rate * 60) - h * 60;
    const std::int64_t s = n * 1000 / rate - (m * 60 + h * 3600);
    const std::int64_t f = (n * 1000 - (m * 60 + h * 3600 + s) * rate) / 1000;
    result.frame = n;
    result.converted = true;
    result.hours = h;
    result.minutes = m;
    result.seconds = s;
    result.pictures = f;
    return result;
}

std::string TimeCodeFrameText(int hours, int minutes, int seconds, int pictures, double frameRate,
                              bool dropFrame) {
    const TimeCodeFrame tc =
        TimeCodeFrameOf(hours, minutes, seconds, pictures, frameRate, dropFrame);
    if (!tc.converted) return " = " + std::to_string(tc.frame);
    return " -> " + std::to_string(tc.hours) + ":" + std::to_string(tc.minutes) + ":" +
           std::to_string(tc.seconds) + ":" + std::to_string(tc.pictures) + " = " +
           std::to_string(tc.frame);
}

}  // namespace tolvane
