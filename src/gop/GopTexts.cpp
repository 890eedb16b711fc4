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
    const double rate = frameRate;
    const double nominal = RoundHalfEven(rate);
    const double t =
        std::ceil(hours * 60.0 * 60.0 * rate + minutes * 60.0 * rate + seconds * rate + pictures);
    TimeCodeFrame result;
    if (dropFrame || rate == 0) {
        result.frame = static_cast<std::int64_t>(t);
        return result;
    }
    const double n = std::trunc(t / rate * nominal);
    const double h = std::trunc(n / rate / 3600);
    const double m = std::trunc(n / rate / 60) - h * 60;
    const double s = std::trunc(n / rate) - (m * 60 + h * 3600);
    const double f = std::trunc(n - (m * 60 + h * 3600 + s) * rate);
    result.frame = static_cast<std::int64_t>(n);
    result.converted = true;
    result.hours = static_cast<std::int64_t>(h);
    result.minutes = static_cast<std::int64_t>(m);
    result.seconds = static_cast<std::int64_t>(s);
    result.pictures = static_cast<std::int64_t>(f);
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
