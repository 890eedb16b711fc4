/*
 * Turns the nine edit fields into the ten header bytes. HeaderCodesFromFields reads each text
 * box's number and each list's item data. PackHeaderBytes lays those codes over a sequence header
 * and an audio header tail, carrying over the stored bits that no field owns.
 * HeaderBytesFromFields runs both steps and gives nothing as soon as either one does.
 */
#include "editing/HeaderBytes.h"

#include "common/Numbers.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/SequenceHeader.h"

namespace tolvane {
namespace {

// The rounded number a text box holds; nothing when the text is not a number.
std::optional<std::int64_t> FieldNumber(const std::string& text, double unit) {
    // Text that is not a whole number gives nothing. Otherwise its leading number is divided by
    // the unit and rounded, so "1150000" in the bit rate box becomes 1150000 / 400 = 2875 units.
    if (!IsWholeNumber(text)) return std::nullopt;
    return RoundToInt64(ReadLeadingNumber(text) / unit);
}

}  // namespace

std::optional<HeaderCodes> HeaderCodesFromFields(const FieldValues& fields) {
    const auto w = FieldNumber(fields.FrameWidth, 1);
    const auto h = FieldNumber(fields.FrameHeight, 1);
    const auto r = FieldNumber(fields.VideoBitRate, syntax::kBitRateUnit);
    const auto v = FieldNumber(fields.VBVBuffer, syntax::kVbvBufferUnit);
    const auto a = fields.SelectedCode(CodeList::AspectRatio);
    const auto f = fields.SelectedCode(CodeList::FrameRate);
    const auto b = fields.SelectedCode(CodeList::AudioBitRate);
    const auto s = fields.SelectedCode(CodeList::SamplingRate);
    const auto m = fields.SelectedCode(CodeList::AudioMode);
    // A single empty text box or list makes the whole result empty. The aggregate below is
    // positional, so its order has to follow the member order of HeaderCodes.
    if (!w || !h || !r || !v || !a || !f || !b || !s || !m) return std::nullopt;
    return HeaderCodes{*w, *h, *a, *f, *r, *v, *b, *s, *m};
}

std::optional<HeaderBytes> PackHeaderBytes(const HeaderCodes& c, std::uint8_t storedSequence8,
                                           std::uint8_t storedAudio3, std::uint8_t storedAudio4) {
    syntax::SequenceHeader video;
    video.horizontalSize = c.width;
    video.verticalSize = c.height;
    video.aspectRatioCode = c.aspectRatio;
    video.frameRateCode = c.frameRate;
    video.bitRateUnits = c.bitRateUnits;
    video.vbvUnits = c.vbvUnits;
    // Only the low three bits of stored sequence byte 8 are carried over; the codes fill the rest
    // of the eight bytes.
    video.trailingBits = storedSequence8 & 0x07;
    // The tail starts from the stored audio bytes 3 and 4, so every bit that the three fields
    // below do not overwrite keeps its stored value.
    syntax::AudioHeaderTail audio = syntax::ReadAudioHeaderTail({storedAudio3, storedAudio4});
    audio.bitRateIndex = c.audioBitRate;
    audio.samplingRateIndex = c.samplingRate;
    audio.mode = c.audioMode;
    const auto sequenceBytes = syntax::WriteSequenceHeader(video);
    const auto audioBytes = syntax::WriteAudioHeaderTail(audio);
    // Either writer gives nothing for a code that does not fit its bits, and then no bytes at all
    // come back.
    if (!sequenceBytes || !audioBytes) return std::nullopt;
    return HeaderBytes{*sequenceBytes, *audioBytes};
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
