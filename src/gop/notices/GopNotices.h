// What the GOP analysis tells the user, shared by the windows and tolvane-cli. The analysis speaks
// through plain message boxes only, never through the mascot.
#pragma once

#include "common/Translate.h"

namespace tolvane::gop_notices {

// The report file cannot be created (or written, or put in place).
inline constexpr const char* kReportUnwritable = N_("テンポラリファイルに書き込みができません。");
// The chosen file cannot be opened (it vanished after the dialog) or is not a regular file.
inline constexpr const char* kBadFileName = N_("ファイル名が不正です。");
// Reading the chosen file failed part-way; the report holds what was read before.
inline constexpr const char* kReadFailed = N_("ファイルの読み込みに失敗しました。");

// The report viewer's text search found nothing after the caret.
inline constexpr const char* kNotFound = N_("見つかりません。");
// The report could not be saved under the name the user chose (an earlier file of that name is
// as it was).
inline constexpr const char* kReportSaveFailed = N_("テキストファイルの書き込みに失敗しました。");

}  // namespace tolvane::gop_notices
