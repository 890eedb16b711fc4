// The Video-CD (NTSC) check list: twelve properties of the shown file judged against the Video-CD
// values. The judgement reads the main window's fields as they stand (edited values are judged
// as shown); only the padding packs and the pack sizes come from the analysed file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editing/EditFields.h"

namespace tolvane {

class Interaction;

// What the check list takes from the analysed file rather than from the edit fields: the two
// padding-pack flags and the pack sizes that the main window's labels show.
struct CheckListFileValues {
    bool HasVideoPaddingPack = false;
    bool HasAudioPaddingPack = false;
    std::int32_t VideoPackSize = 0;
    std::int32_t AudioPackSize = 0;
};
CheckListFileValues CheckListFileValuesOf(const MpegInfo& info);

struct CheckRowResult {
    const char* name;     // the result label's control name
    const char* caption;  // the row's caption, "… ・・・ "
    bool passed = true;
    std::string explanation;  // empty for a passed row
};

inline constexpr const char* kCheckPassed = "問題なし";
inline constexpr const char* kCheckFailed = "規格外";

struct CheckListResult {
    // In screen order (video rows, then audio rows).
    std::array<CheckRowResult, 12> rows;
    bool allPassed = true;
    // The opening text followed by the failure scripts in the order the rules are judged.
    std::string pendingScript;
};

CheckListResult JudgeCheckList(const FieldValues& fields, const CheckListFileValues& file);

// The check list as text: one line a row in screen order, the caption followed by the result
// ("フレームサイズ ・・・ 問題なし"), and under each failed row its explanation indented by two
// blanks. LF line ends.
std::string FormatCheckList(const CheckListResult& result);

// The whole judgement as the window runs it: builds `pendingScript` while judging, sends the
// mascot its script when it is there (nothing is shown without it) and empties `pendingScript`.
CheckListResult RunCheckList(const FieldValues& fields, const CheckListFileValues& file,
                             std::string& pendingScript, Interaction& interaction);

}  // namespace tolvane
