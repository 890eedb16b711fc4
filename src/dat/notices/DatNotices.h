// What the DAT conversion tells the user, shared by the windows and tolvane-cli: the message box
// texts and mascot scripts of its refusals and failures.
#pragma once

#include <optional>

#include "common/Translate.h"
#include "dat/DatConversion.h"
#include "notify/Interaction.h"

namespace tolvane::dat_notices {

// The source of the menu command cannot be opened or holds fewer than 15 bytes, or the target is
// a symbolic link that is not followed: always a plain message box.
inline constexpr const char* kBadFileName = N_("ファイル名が不正です。");
// The chosen source is not a DAT file.
inline constexpr const char* kNotDat = N_("ファイルの形式が違います。");
inline constexpr const char* kNotDatScript = "\\h\\s[0]ファイルの形式が違います。";
// The menu command's first words.
inline constexpr const char* kChooseDatScript =
    "\\h\\s[0]Video-CDのDATファイルを選択してください。";

// A conversion that put the stream in place but found its last pack cut off by the end of the
// file: the bytes that were there end the new file as they were read.
inline Notice CutPackNotice() {
    return {"\\h\\s[0]最後のパックが途中で切れていたため、読めた分だけを書き出しました。",
            N_("最後のパックが途中で切れていたため、読めた分だけを書き出しました。")};
}

// The notice for a conversion that did not put the stream in place; nothing for a conversion
// that did (the window says nothing then, but for CutPackNotice()), or for a stop.
inline std::optional<Notice> NoticeFor(DatOutcome outcome) {
    switch (outcome) {
        case DatOutcome::Converted:
        case DatOutcome::Stopped:
            return std::nullopt;
        case DatOutcome::SourceUnreadable:
        case DatOutcome::TargetLinkRefused:
            return Notice{
                .script = "", .message = kBadFileName, .beep = false, .alwaysMessage = true};
        case DatOutcome::NoPack:
            return Notice{"\\h\\s[0]DATファイルにMPEGのパックがありません。",
                          N_("DATファイルにMPEGのパックがありません。")};
        case DatOutcome::TargetIsSource:
            return Notice{"\\h\\s[0]変換元のDATファイルには出力できません。",
                          N_("変換元のDATファイルには出力できません。")};
        case DatOutcome::ReadFailed:
            return Notice{"\\h\\s[0]ファイルの読み込みに失敗しました。",
                          N_("ファイルの読み込みに失敗しました。")};
        case DatOutcome::TargetUnwritable:
        case DatOutcome::WriteFailed:
            return Notice{
                "\\h\\s[0]ファイルの書き込みに失敗しました。\\u\\s[10]"
                "ディスクの空き容量が足りないかも。",
                N_("ファイルの書き込みに失敗しました。")};
    }
    return std::nullopt;
}

}  // namespace tolvane::dat_notices
