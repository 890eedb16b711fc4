#include "editing/EditFields.h"

#include <array>

#include "common/Numbers.h"

namespace tolvane {
namespace {

constexpr std::array<NumberFieldDef, 4> kNumberFields{{
    {NumberField::FrameWidth, "FrameWidth", 16, 4095, "FrameWidthUpDown", 16, 16, 1280, 352},
    {NumberField::FrameHeight, "FrameHeight", 16, 4095, "FrameHeightUpDown", 16, 16, 1024, 240},
    // The spinner steps the field in bytes: one unit of the header field (2048 bytes) a click,
    // within the field's own limits.
    {NumberField::VBVBuffer, "VBVBuffer", 4096, 1044480, "VBVBufferUpDown", 2048, 4096, 1044480,
     40960},
    {NumberField::VideoBitRate, "VideoBitRate", 400, 104857500, "VideoBitRateUpDown", 400, 400,
     15000000, 1152000},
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

const NumberFieldDef& FieldDef(NumberField field) {
    return kNumberFields[static_cast<std::size_t>(field)];
}

std::span<const ListFieldDef> ListFields() { return kListFields; }

std::string& FieldValues::Text(NumberField field) {
    switch (field) {
        case NumberField::FrameWidth: return FrameWidth;
        case NumberField::FrameHeight: return FrameHeight;
        case NumberField::VBVBuffer: return VBVBuffer;
        case NumberField::VideoBitRate: break;
    }
    return VideoBitRate;
}

const std::string& FieldValues::Text(NumberField field) const {
    return const_cast<FieldValues*>(this)->Text(field);
}

std::optional<int>& FieldValues::Selection(CodeList list) {
    switch (list) {
        case CodeList::AspectRatio: return AspectRatio;
        case CodeList::FrameRate: return FrameRate;
        case CodeList::AudioBitRate: return AudioBitRate;
        case CodeList::SamplingRate: return SamplingRate;
        case CodeList::AudioMode: break;
    }
    return AudioMode;
}

const std::optional<int>& FieldValues::Selection(CodeList list) const {
    return const_cast<FieldValues*>(this)->Selection(list);
}

std::string FieldValues::ListText(CodeList list) const {
    const auto& position = Selection(list);
    const auto table = CodeTable(list);
    if (!position || *position < 0 || *position >= static_cast<int>(table.size())) return {};
    return table[static_cast<std::size_t>(*position)].text;
}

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
    if (!position || *position < 0 || *position >= static_cast<int>(table.size())) return std::nullopt;
    return table[static_cast<std::size_t>(*position)].code;
}

FieldValues FieldValuesFromRecord(const MpegInfo& info) {
    FieldValues v;
    v.FrameWidth = std::to_string(info.FrameWidth);
    v.FrameHeight = std::to_string(info.FrameHeight);
    v.VBVBuffer = std::to_string(info.VbvBufferSize);
    v.VideoBitRate = std::to_string(info.VideoBitRate);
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
    if (value > def.upper) value = def.upper;
    if (value < def.lower) value = def.lower;
    return FormatShortest(value);
}

void SetVideoCdValues(FieldValues& values, bool fileOpen) {
    values.FrameWidth = "352";
    values.FrameHeight = "240";
    values.SelectText(CodeList::AspectRatio, "1.0950");
    const std::string rate = values.ListText(CodeList::FrameRate);
    if (rate != "29.970" && rate != "23.976") values.SelectText(CodeList::FrameRate, "29.970");
    values.VideoBitRate = "1150000";
    values.SelectText(CodeList::AudioBitRate, "224000");
    values.SelectText(CodeList::SamplingRate, "44100");
    if (values.ListText(CodeList::AudioMode) == "モノラル")
        values.SelectText(CodeList::AudioMode, "ステレオ");
    if (!fileOpen) {
        values.VBVBuffer = "40960";
        values.SelectText(CodeList::AudioMode, "ステレオ");
    }
}

FieldValues StartUpFieldValues() {
    FieldValues values;
    SetVideoCdValues(values, /*fileOpen=*/false);
    return values;
}

}  // namespace tolvane
