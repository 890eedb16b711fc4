/*
 * Defines the main window's number fields and code lists and the FieldValues accessors behind
 * them. A list's selection is a position in that list's code table (CodeTable), checked against
 * the table's size before it is turned into a code or text. FieldValuesFromRecord fills the fields
 * from an analysed file, and CheckedFieldText clamps a typed number to its field's limits.
 * SystemOfFields takes PAL or NTSC from the selected frame rate, and SetVideoCdValues writes that
 * system's Video-CD values into the fields.
 */
#include "editing/EditFields.h"

#include <array>

#include "common/Numbers.h"
#include "syntax/SequenceHeader.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

// The spinners start at the Video-CD values (the bit rate's at the highest rate that passes).
constexpr std::array<NumberFieldDef, 4> kNumberFields{{
    {NumberField::FrameWidth, "FrameWidth", 16, 4095, "FrameWidthUpDown", 16, 16, 1280,
     syntax::vcd::kFrameWidth},
    {NumberField::FrameHeight, "FrameHeight", 16, 4095, "FrameHeightUpDown", 16, 16, 1024,
     syntax::vcd::kFrameHeight},
    // The spinner steps the field in bytes: one unit of the header field (2048 bytes) a click,
    // within the field's own limits.
    {NumberField::VBVBuffer, "VBVBuffer", 4096, 1044480, "VBVBufferUpDown", syntax::kVbvBufferUnit,
     4096, 1044480, syntax::vcd::kVbvBufferSize},
    {NumberField::VideoBitRate, "VideoBitRate", 400, 104857500, "VideoBitRateUpDown",
     syntax::kBitRateUnit, 400, 15000000, syntax::vcd::kMaxVideoBitRate},
}};

constexpr std::array<ListFieldDef, 5> kListFields{{
    {CodeList::AspectRatio, "AspectRatio"},
    {CodeList::FrameRate, "FrameRate"},
    {CodeList::AudioBitRate, "AudioBitRate"},
    {CodeList::SamplingRate, "SamplingRate"},
    {CodeList::AudioMode, "AudioMode"},
}};

}  // namespace

std::span<const NumberFieldDef> NumberFields() { return kNumberFields; }

// Indexes by the enum's value, so kNumberFields must list each field at that index.
const NumberFieldDef& FieldDef(NumberField field) {
    return kNumberFields[static_cast<std::size_t>(field)];
}

std::span<const ListFieldDef> ListFields() { return kListFields; }

// VideoBitRate and any value outside the enum both reach the last return, so every path yields a
// member.
std::string& FieldValues::Text(NumberField field) {
    switch (field) {
        case NumberField::FrameWidth:
            return FrameWidth;
        case NumberField::FrameHeight:
            return FrameHeight;
        case NumberField::VBVBuffer:
            return VBVBuffer;
        case NumberField::VideoBitRate:
            break;
    }
    return VideoBitRate;
}

const std::string& FieldValues::Text(NumberField field) const {
    // The const overload shares the same mapping and returns the member as const.
    return const_cast<FieldValues*>(this)->Text(field);
}

std::optional<int>& FieldValues::Selection(CodeList list) {
    switch (list) {
        case CodeList::AspectRatio:
            return AspectRatio;
        case CodeList::FrameRate:
            return FrameRate;
        case CodeList::AudioBitRate:
            return AudioBitRate;
        case CodeList::SamplingRate:
            return SamplingRate;
        case CodeList::AudioMode:
            break;
    }
    return AudioMode;
}

const std::optional<int>& FieldValues::Selection(CodeList list) const {
    return const_cast<FieldValues*>(this)->Selection(list);
}

std::string FieldValues::ListText(CodeList list) const {
    const auto& position = Selection(list);
    const auto table = CodeTable(list);
    // No selection, or a position outside the table, gives an empty text instead of a read past
    // the table.
    if (!position || *position < 0 || *position >= static_cast<int>(table.size())) return {};
    return table[static_cast<std::size_t>(*position)].text;
}

// Selects the first entry whose text is exactly equal; when none is, the selection stays as it
// was.
bool FieldValues::SelectText(CodeList list, std::string_view text) {
    const auto table = CodeTable(list);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (text == table[i].text) {
            Selection(list) = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::optional<int> FieldValues::SelectedCode(CodeList list) const {
    const auto& position = Selection(list);
    const auto table = CodeTable(list);
    if (!position || *position < 0 || *position >= static_cast<int>(table.size()))
        return std::nullopt;
    return table[static_cast<std::size_t>(*position)].code;
}

FieldValues FieldValuesFromRecord(const MpegInfo& info) {
    FieldValues v;
    v.FrameWidth = std::to_string(info.FrameWidth);
    v.FrameHeight = std::to_string(info.FrameHeight);
    v.VBVBuffer = std::to_string(info.VbvBufferSize);
    v.VideoBitRate = std::to_string(info.VideoBitRate);
    // The lists hold table positions, so each code read from the file is turned into its position.
    v.AspectRatio = PositionOfCode(CodeList::AspectRatio, info.AspectRatioCode);
    v.FrameRate = PositionOfCode(CodeList::FrameRate, info.FrameRateCode);
    v.AudioBitRate = PositionOfCode(CodeList::AudioBitRate, info.AudioBitRateIndex);
    v.SamplingRate = PositionOfCode(CodeList::SamplingRate, info.SamplingRateIndex);
    v.AudioMode = PositionOfCode(CodeList::AudioMode, info.AudioModeIndex);
    return v;
}

std::string CheckedFieldText(NumberField field, std::string_view text) {
    const NumberFieldDef& def = FieldDef(field);
    double value = ReadLeadingNumber(text);
    // The value is clamped to the upper limit, then to the lower one, so the text written back
    // always lies within them.
    if (value > def.upper) value = def.upper;
    if (value < def.lower) value = def.lower;
    return FormatShortest(value);
}

syntax::vcd::VideoSystem SystemOfFields(const FieldValues& values) {
    const auto rate = values.SelectedCode(CodeList::FrameRate);
    // No frame rate selected means NTSC.
    return rate ? syntax::vcd::SystemOfFrameRate(*rate) : syntax::vcd::VideoSystem::Ntsc;
}

void SetVideoCdValues(FieldValues& values, bool fileOpen) {
    namespace vcd = syntax::vcd;
    auto select = [&](CodeList list, int code) {
        values.Selection(list) = PositionOfCode(list, code);
    };
    const int stereo = static_cast<int>(vcd::kAudioMode);
    // The system comes from the frame rate selected before anything changes, so a PAL rate gets
    // the PAL size and aspect ratio.
    const vcd::VideoSystem system = SystemOfFields(values);
    const vcd::SystemFrameValues frame = vcd::FrameValuesOf(system);
    values.FrameWidth = std::to_string(frame.width);
    values.FrameHeight = std::to_string(frame.height);
    select(CodeList::AspectRatio, frame.aspectRatioCode);
    const auto rate = values.SelectedCode(CodeList::FrameRate);
    // A frame rate that already is one of the system's Video-CD rates is kept; any other rate, or
    // no selection, becomes the system's own code.
    if (!rate || !vcd::IsVideoCdFrameRate(system, *rate))
        select(CodeList::FrameRate, frame.frameRateCode);
    values.VideoBitRate = std::to_string(vcd::kVideoBitRate);
    select(CodeList::AudioBitRate, vcd::kAudioBitRateIndex);
    select(CodeList::SamplingRate, vcd::kSamplingRateIndex);
    const auto mode = values.SelectedCode(CodeList::AudioMode);
    // A Video-CD audio mode, or no selection, is kept here; any other mode becomes stereo.
    if (mode && !vcd::IsVideoCdAudioMode(*mode)) select(CodeList::AudioMode, stereo);
    // With no file open, the VBV size and stereo are set outright; with a file open, its VBV size
    // stays.
    if (!fileOpen) {
        values.VBVBuffer = std::to_string(vcd::kVbvBufferSize);
        select(CodeList::AudioMode, stereo);
    }
}

FieldValues StartUpFieldValues() {
    FieldValues values;
    // Start-up counts as no file open, so every field gets its Video-CD value.
    SetVideoCdValues(values, /*fileOpen=*/false);
    return values;
}

}  // namespace tolvane
