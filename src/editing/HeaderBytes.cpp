#include "editing/HeaderBytes.h"

#include "common/Numbers.h"

namespace tolvane {
namespace {

// The rounded number a text box holds; nothing when the text is not a number.
std::optional<std::int64_t> FieldNumber(const std::string& text, double unit) {
    if (!IsWholeNumber(text)) return std::nullopt;
    return RoundToInt64(ReadLeadingNumber(text) / unit);
}

}  // namespace

std::optional<HeaderCodes> HeaderCodesFromFields(const FieldValues& fields) {
    const auto w = FieldNumber(fields.FrameWidth, 1);
    const auto h = FieldNumber(fields.FrameHeight, 1);
    const auto r = FieldNumber(fields.VideoBitRate, 400);
    const auto v = FieldNumber(fields.VBVBuffer, 2048);
    const auto a = fields.SelectedCode(CodeList::AspectRatio);
    const auto f = fields.SelectedCode(CodeList::FrameRate);
    const auto b = fields.SelectedCode(CodeList::AudioBitRate);
    const auto s = fields.SelectedCode(CodeList::SamplingRate);
    const auto m = fields.SelectedCode(CodeList::AudioMode);
    if (!w || !h || !r || !v || !a || !f || !b || !s || !m) return std::nullopt;
    return HeaderCodes{*w, *h, *a, *f, *r, *v, *b, *s, *m};
}

std::optional<HeaderBytes> PackHeaderBytes(const HeaderCodes& c, std::uint8_t storedSequence8,
                                           std::uint8_t storedAudio3, std::uint8_t storedAudio4) {
    auto fits = [](std::int64_t value, int bits) { return value >= 0 && value < (1LL << bits); };
    if (!fits(c.width, 12) || !fits(c.height, 12) || !fits(c.aspectRatio, 4) ||
        !fits(c.frameRate, 4) || !fits(c.bitRateUnits, 18) || !fits(c.vbvUnits, 10) ||
        !fits(c.audioBitRate, 4) || !fits(c.samplingRate, 2) || !fits(c.audioMode, 2))
        return std::nullopt;
    auto byte = [](std::int64_t value) { return static_cast<std::uint8_t>(value); };
    HeaderBytes out;
    out.sequence = {
        byte(c.width / 16),
        byte((c.width % 16) * 16 + c.height / 256),
        byte(c.height % 256),
        byte(c.aspectRatio * 16 + c.frameRate),
        byte(c.bitRateUnits / 1024),
        byte((c.bitRateUnits / 4) % 256),
        byte((c.bitRateUnits % 4) * 64 + 32 + c.vbvUnits / 32),
        byte((c.vbvUnits % 32) * 8 + storedSequence8 % 8),
    };
    out.audio = {
        byte(c.audioBitRate * 16 + c.samplingRate * 4 + storedAudio3 % 4),
        byte(c.audioMode * 64 + storedAudio4 % 64),
    };
    return out;
}

std::optional<HeaderBytes> HeaderBytesFromFields(const FieldValues& fields,
                                                 std::uint8_t storedSequence8,
                                                 std::uint8_t storedAudio3,
                                                 std::uint8_t storedAudio4) {
    const auto codes = HeaderCodesFromFields(fields);
    if (!codes) return std::nullopt;
    return PackHeaderBytes(*codes, storedSequence8, storedAudio3, storedAudio4);
}

}  // namespace tolvane
