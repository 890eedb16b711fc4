// What the GOP analysis tells the user, shared by the windows and tolvane-cli. The analysis speaks
// through plain message boxes only, never through the mascot.
#pragma once

namespace tolvane::gop_notices {

// The report file cannot be created (or written, or put in place).
inline constexpr const char* kReportUnwritable = "テンポラリファイルに書き込みができません。";
// The chosen file cannot be opened (it vanished after the dialog) or is not a regular file.
inline constexpr const char* kBadFileName = "ファイル名が不正です。";
// Reading the chosen file failed part-way; the report holds what was read before.
inline constexpr const char* kReadFailed = "ファイルの読み込みに失敗しました。";

// The report viewer's text search found nothing after the caret.
inline constexpr const char* kNotFound = "見つかりません。";
// The report could not be saved under the name the user chose (an earlier file of that name is
// as it was).
inline constexpr const char* kReportSaveFailed = "テキストファイルの書き込みに失敗しました。";

}  // namespace tolvane::gop_notices
