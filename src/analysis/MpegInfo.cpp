#include "analysis/MpegInfo.h"

namespace tolvane {
namespace {

constexpr CodeEntry kAspectRatio[] = {
    {1, "1.0000"}, {2, "0.6735"}, {3, "0.7031"},  {4, "0.7615"},  {5, "0.8055"},
    {6, "0.8437"}, {7, "0.8935"}, {8, "0.9157"},  {9, "0.9815"},  {10, "1.0255"},
    {11, "1.0695"}, {12, "1.0950"}, {13, "1.1575"}, {14, "1.2015"},
};
constexpr CodeEntry kFrameRate[] = {
    {1, "23.976"}, {2, "24.000"}, {3, "25.000"}, {4, "29.970"},
    {5, "30.000"}, {6, "50.000"}, {7, "59.940"}, {8, "60.000"},
};
// MPEG-1 Layer II rates; the layer bits of the frame header are not consulted.
constexpr CodeEntry kAudioBitRate[] = {
    {0, "Free"},     {1, "32000"},   {2, "48000"},   {3, "56000"},
    {4, "64000"},    {5, "80000"},   {6, "96000"},   {7, "112000"},
    {8, "128000"},   {9, "160000"},  {10, "192000"}, {11, "224000"},
    {12, "256000"},  {13, "320000"}, {14, "384000"}, {15, "Bad"},
};
constexpr CodeEntry kSamplingRate[] = {{0, "44100"}, {1, "48000"}, {2, "32000"}, {3, "Reserved"}};
constexpr CodeEntry kAudioMode[] = {
    {0, "ステレオ"}, {1, "ジョイントステレオ"}, {2, "デュアルチャンネル"}, {3, "モノラル"}};

}  // namespace

SequenceHeaderFields DecodeSequenceHeader(const std::array<std::uint8_t, 8>& b) {
    SequenceHeaderFields f{};
    f.frameWidth = static_cast<std::int16_t>(b[0] * 16 + (b[1] >> 4));
    f.frameHeight = static_cast<std::int16_t>((b[1] & 0x0F) * 256 + b[2]);
    f.aspectRatioCode = static_cast<std::int16_t>(b[3] >> 4);
    f.frameRateCode = static_cast<std::int16_t>(b[3] & 0x0F);
    f.videoBitRate = (b[4] * 1024 + b[5] * 4 + (b[6] >> 6)) * 400;
    f.vbvBufferSize = ((b[6] & 0x1F) * 32 + (b[7] >> 3)) * 2048;
    return f;
}

AudioHeaderFields DecodeAudioHeader(const std::array<std::uint8_t, 2>& a) {
    return {a[0] >> 4, static_cast<std::int16_t>((a[0] >> 2) & 0x03),
            static_cast<std::int16_t>(a[1] >> 6)};
}

std::span<const CodeEntry> CodeTable(CodeList list) {
    switch (list) {
        case CodeList::AspectRatio: return kAspectRatio;
        case CodeList::FrameRate: return kFrameRate;
        case CodeList::AudioBitRate: return kAudioBitRate;
        case CodeList::SamplingRate: return kSamplingRate;
        case CodeList::AudioMode: return kAudioMode;
    }
    return {};
}

std::optional<int> PositionOfCode(CodeList list, int code) {
    const auto table = CodeTable(list);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> CodeOfText(CodeList list, std::string_view text) {
    for (const CodeEntry& e : CodeTable(list))
        if (text == e.text) return e.code;
    return std::nullopt;
}

std::optional<std::string> TextOfCode(CodeList list, int code) {
    for (const CodeEntry& e : CodeTable(list))
        if (e.code == code) return std::string(e.text);
    return std::nullopt;
}

}  // namespace tolvane
