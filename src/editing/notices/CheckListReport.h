// The Video-CD check list in words: each row's caption, the explanation of a failed row, the
// mascot's scripts, and the text that the command line prints.
#pragma once

#include <array>
#include <string>

#include "common/Translate.h"
#include "editing/CheckList.h"

namespace tolvane {

class Interaction;

struct CheckRowResult {
    const char* name;     // the result label's control name
    const char* caption;  // the row's caption, "… ・・・ "
    bool passed = true;
    std::string explanation;  // empty for a passed row
};

inline constexpr const char* kCheckPassed = N_("問題なし");
inline constexpr const char* kCheckFailed = N_("規格外");

struct CheckListResult {
    // In screen order (video rows, then audio rows).
    std::array<CheckRowResult, kCheckRows> rows;
    bool allPassed = true;
    syntax::vcd::VideoSystem system = syntax::vcd::VideoSystem::Ntsc;  // judged against
    // The opening text followed by the failure scripts in the order the rules are judged.
    std::string pendingScript;
};

// The window's title for the system judged against: "ＶＣＤ適応性リスト(NTSC)" or "(PAL)".
std::string CheckListTitle(syntax::vcd::VideoSystem system);

CheckListResult JudgeCheckList(const FieldValues& fields, const CheckListFileValues& file);

// The check list as text in the chosen language: one line a row in screen order, the caption
// followed by the result
// ("フレームサイズ ・・・ 問題なし"), and under each failed row its explanation indented by two
// blanks. LF line ends.
std::string FormatCheckList(const CheckListResult& result);

// The whole judgement as the window runs it: builds `pendingScript` while judging, sends the
// mascot its script when it is there (nothing is shown without it) and empties `pendingScript`.
CheckListResult RunCheckList(const FieldValues& fields, const CheckListFileValues& file,
                             std::string& pendingScript, Interaction& interaction);

}  // namespace tolvane
