/*
 * Decodes the stored sequence-header and audio-header bytes into the record's field widths, and
 * serves the five selection lists as code-and-text tables with lookups between list position, code
 * and text. CodeTable builds four of the tables from the syntax tables on its first call and keeps
 * them for the rest of the run. The channel mode table is a constant in this file. PositionOfCode,
 * CodeOfText and TextOfCode all go through CodeTable, so each one scans its list from the start
 * and takes the first match.
 */
#include "analysis/MpegInfo.h"

#include <vector>

#include "common/Translate.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/CodeTables.h"
#include "syntax/SequenceHeader.h"

namespace tolvane {
namespace {

// The list entries of a code table of the stream syntax.
template <typename Entry, typename Code>
std::vector<CodeEntry> EntriesOf(std::span<const Entry> table, Code code) {
    std::vector<CodeEntry> entries;
    // Each entry keeps the syntax table's text pointer, not a copy. The code comes from the
    // accessor: `code` for the video tables and `index` for the audio ones.
    for (const Entry& e : table) entries.push_back({code(e), e.text});
    return entries;
}

// The channel mode list's texts, by mode.
constexpr CodeEntry kAudioMode[] = {
    {static_cast<int>(syntax::AudioMode::Stereo), N_("ステレオ")},
    {static_cast<int>(syntax::AudioMode::JointStereo), N_("ジョイントステレオ")},
    {static_cast<int>(syntax::AudioMode::DualChannel), N_("デュアルチャンネル")},
    {static_cast<int>(syntax::AudioMode::Mono), N_("モノラル")},
};

}  // namespace

SequenceHeaderFields DecodeSequenceHeader(const std::array<std::uint8_t, 8>& b) {
    const syntax::SequenceHeader h = syntax::ReadSequenceHeader(b);
    return {
        static_cast<std::int16_t>(h.horizontalSize),  static_cast<std::int16_t>(h.verticalSize),
        static_cast<std::int16_t>(h.aspectRatioCode), static_cast<std::int16_t>(h.frameRateCode),
        static_cast<std::int32_t>(h.BitRate()),       static_cast<std::int32_t>(h.VbvBufferSize())};
}

AudioHeaderFields DecodeAudioHeader(const std::array<std::uint8_t, 2>& a) {
    const syntax::AudioHeaderTail t = syntax::ReadAudioHeaderTail(a);
    // The bit rate index goes into the int32 field as it is; the other two fields are narrowed to
    // int16.
    return {t.bitRateIndex, static_cast<std::int16_t>(t.samplingRateIndex),
            static_cast<std::int16_t>(t.mode)};
}

std::span<const CodeEntry> CodeTable(CodeList list) {
    // These are function-local statics, built once on the first call. The returned spans point
    // into them for the rest of the run.
    static const std::vector<CodeEntry> aspectRatio =
        EntriesOf(syntax::AspectRatios(), [](const syntax::AspectRatio& e) { return e.code; });
    static const std::vector<CodeEntry> frameRate =
        EntriesOf(syntax::FrameRates(), [](const syntax::FrameRate& e) { return e.code; });
    static const std::vector<CodeEntry> audioBitRate =
        EntriesOf(syntax::AudioBitRates(), [](const syntax::AudioBitRate& e) { return e.index; });
    static const std::vector<CodeEntry> samplingRate =
        EntriesOf(syntax::SamplingRates(), [](const syntax::SamplingRate& e) { return e.index; });
    switch (list) {
        case CodeList::AspectRatio:
            return aspectRatio;
        case CodeList::FrameRate:
            return frameRate;
        case CodeList::AudioBitRate:
            return audioBitRate;
        case CodeList::SamplingRate:
            return samplingRate;
        case CodeList::AudioMode:
            return kAudioMode;
    }
    // This is reached only for a value outside the five enumerators. The caller then gets an empty
    // table, and every lookup gives nothing.
    return {};
}

std::optional<int> PositionOfCode(CodeList list, int code) {
    const auto table = CodeTable(list);
    // The position is the 0-based index in the table. For example, in the channel mode table the
    // code of JointStereo gives 1.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> CodeOfText(CodeList list, std::string_view text) {
    // The first entry whose text equals `text` wins, so a duplicated text always maps to the
    // earlier code.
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
