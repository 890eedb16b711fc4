// Saving the analysis report as a text file.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// Creates `path` anew with `reportText` (UTF-8) in code page 932: no byte order mark, no added
// line end. False when the file could not be created or written.
bool ExportReportText(const std::filesystem::path& path, std::string_view reportText);

namespace scripts {
inline constexpr const char* kReportWritten =
    "\\h\\s[0]解析結果をテキストファイルに書き出しました。";
inline constexpr const char* kReportFailed =
    "\\h\\s[0]テキストファイルの書き込みに失敗しました。\\u\\s[10]"
    "ディスクの空き容量が足りないかも。";
}  // namespace scripts

namespace messages {
inline constexpr const char* kReportWritten = "解析結果をテキストファイルに書き出しました。";
inline constexpr const char* kReportFailed = "テキストファイルの書き込みに失敗しました。";
}  // namespace messages

}  // namespace tolvane
