/*
 * Holds the constant code tables and gives them out as spans over static arrays, which stay valid
 * for the whole run. FrameRateOfCode and Mpeg1AudioKilobitsPerSecond look single codes up.
 */
#include "syntax/CodeTables.h"

namespace tolvane::syntax {
namespace {

// Exact fractions, so 29.970 is held as 30000/1001.
constexpr FrameRate kFrameRates[] = {
    {1, 24000, 1001, "23.976"}, {2, 24, 1, "24.000"}, {3, 25, 1, "25.000"},
    {4, 30000, 1001, "29.970"}, {5, 30, 1, "30.000"}, {6, 50, 1, "50.000"},
    {7, 60000, 1001, "59.940"}, {8, 60, 1, "60.000"},
};

constexpr AspectRatio kAspectRatios[] = {
    {1, "1.0000"},  {2, "0.6735"},  {3, "0.7031"},  {4, "0.7615"},  {5, "0.8055"},
    {6, "0.8437"},  {7, "0.8935"},  {8, "0.9157"},  {9, "0.9815"},  {10, "1.0255"},
    {11, "1.0695"}, {12, "1.0950"}, {13, "1.1575"}, {14, "1.2015"},
};

// Entry i has index i, here and in kSamplingRates; rates 1..14 equal the MPEG-1 Layer II kbit/s
// rates times 1000.
constexpr AudioBitRate kAudioBitRates[] = {
    {0, 0, "Free"},         {1, 32000, "32000"},    {2, 48000, "48000"},    {3, 56000, "56000"},
    {4, 64000, "64000"},    {5, 80000, "80000"},    {6, 96000, "96000"},    {7, 112000, "112000"},
    {8, 128000, "128000"},  {9, 160000, "160000"},  {10, 192000, "192000"}, {11, 224000, "224000"},
    {12, 256000, "256000"}, {13, 320000, "320000"}, {14, 384000, "384000"}, {15, 0, "Bad"},
};

// kbit/s for the bit-rate indexes 1..14 of each layer, Layer III first.
constexpr int kMpeg1AudioKbps[3][14] = {
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
};

constexpr SamplingRate kSamplingRates[] = {
    {0, 44100, "44100"}, {1, 48000, "48000"}, {2, 32000, "32000"}, {3, 0, "Reserved"}};

}  // namespace

std::span<const FrameRate> FrameRates() { return kFrameRates; }

// A linear search; 0, 9..15 and any other value give nothing.
std::optional<FrameRate> FrameRateOfCode(int code) {
    for (const FrameRate& r : kFrameRates)
        if (r.code == code) return r;
    return std::nullopt;
}

std::span<const AspectRatio> AspectRatios() { return kAspectRatios; }
std::span<const AudioBitRate> AudioBitRates() { return kAudioBitRates; }
// The row is layerCode - 1, so layer code 1 (Layer III) is the first row; layer code 2 with index
// 10 gives 192.
std::optional<int> Mpeg1AudioKilobitsPerSecond(int layerCode, int bitRateIndex) {
    if (layerCode < 1 || layerCode > 3 || bitRateIndex < 1 || bitRateIndex > 14)
        return std::nullopt;
    return kMpeg1AudioKbps[layerCode - 1][bitRateIndex - 1];
}

std::span<const SamplingRate> SamplingRates() { return kSamplingRates; }

}  // namespace tolvane::syntax
