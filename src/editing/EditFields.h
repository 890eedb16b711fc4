// The nine edit fields of the main window as the writers, the check list and the windows see them:
// four number text boxes and five selection lists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/MpegInfo.h"
#include "syntax/VideoCd.h"

namespace tolvane {

// The four text boxes, with the range their focus-loss check keeps and their spinner.
enum class NumberField { FrameWidth, FrameHeight, VBVBuffer, VideoBitRate };

struct NumberFieldDef {
    NumberField field;
    const char* name;  // the control's name
    double lower;      // the focus-loss check's limits
    double upper;
    const char* spinnerName;  // the up-down control bound to it
    int spinnerStep;
    int spinnerMinimum;
    int spinnerMaximum;
    int spinnerInitial;
};

std::span<const NumberFieldDef> NumberFields();
const NumberFieldDef& FieldDef(NumberField field);

// The five selection lists, in screen order, with their code tables.
struct ListFieldDef {
    CodeList list;
    const char* name;
};
std::span<const ListFieldDef> ListFields();

// What the nine fields hold: the text boxes' texts as typed, the lists' selected positions
// (nothing: no selection).
struct FieldValues {
    std::string FrameWidth;
    std::string FrameHeight;
    std::string VBVBuffer;
    std::string VideoBitRate;
    std::optional<int> AspectRatio;
    std::optional<int> FrameRate;
    std::optional<int> AudioBitRate;
    std::optional<int> SamplingRate;
    std::optional<int> AudioMode;

    std::string& Text(NumberField field);
    const std::string& Text(NumberField field) const;
    std::optional<int>& Selection(CodeList list);
    const std::optional<int>& Selection(CodeList list) const;

    // The text a list shows ("" without a selection).
    std::string ListText(CodeList list) const;
    // Selects the entry with this text; a text not in the list changes nothing and gives false.
    bool SelectText(CodeList list, std::string_view text);
    // The code of the selected entry (its item data), or nothing without a selection.
    std::optional<int> SelectedCode(CodeList list) const;

    bool operator==(const FieldValues&) const = default;
};

// The field texts and list selections that showing a record gives: numbers in decimal, each
// list at the position of its code (no selection for a code without an entry).
FieldValues FieldValuesFromRecord(const MpegInfo& info);

// The text a number field holds after it loses the focus: the number at the start of `text` in
// plain decimal form, pulled into the field's limits ("352px" -> "352", "" -> the lower limit).
std::string CheckedFieldText(NumberField field, std::string_view text);

// The Video-CD system the fields stand for: PAL when the frame rate list shows 25.000, NTSC
// otherwise (also without a selection).
syntax::vcd::VideoSystem SystemOfFields(const FieldValues& values);

// Puts the Video-CD values of the fields' system into the fields: a 25 frames/s stream gets the
// PAL frame size and aspect ratio and keeps its rate, any other the NTSC ones. With no file open
// the VBV buffer and the audio mode are set too; with a file open they keep the file's values
// (mono becomes stereo).
void SetVideoCdValues(FieldValues& values, bool fileOpen);

// The fields as the main window shows them at start-up, with no file open: every Video-CD value.
FieldValues StartUpFieldValues();

}  // namespace tolvane
