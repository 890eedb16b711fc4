// The stream analysis's notices in words: the message box texts and the mascot's scripts of
// opening a file and exporting its report, and the window operations that give them. The command
// line takes its message texts from here too.
#pragma once

#include <string>
#include <string_view>

#include "analysis/OpenFile.h"
#include "analysis/StreamScanner.h"
#include "common/Translate.h"
#include "notify/Interaction.h"

namespace tolvane {

namespace messages {
inline constexpr const char* kBadFileName = N_("ファイル名が不正です。");
inline constexpr const char* kBadMpegFile = N_("ＭＰＥＧファイルが不正です。");
inline constexpr const char* kFrameCountFailed = N_("フレーム数・再生時間の取得に失敗しました。");
inline constexpr const char* kReportWritten = N_("解析結果をテキストファイルに書き出しました。");
inline constexpr const char* kReportFailed = N_("テキストファイルの書き込みに失敗しました。");
}  // namespace messages

namespace scripts {
inline constexpr const char* kReportWritten =
    "\\h\\s[0]解析結果をテキストファイルに書き出しました。";
inline constexpr const char* kReportFailed =
    "\\h\\s[0]テキストファイルの書き込みに失敗しました。\\u\\s[10]"
    "ディスクの空き容量が足りないかも。";
inline constexpr const char* kNotMpeg =
    "\\h\\s[7]こんなファイル、いらないっ！\\u\\s[11]\\w8落ち着けっ！";
}  // namespace scripts

// The notice of a file whose first bytes are not those of an MPEG-1 program stream: the mascot's
// script, or a beep and the message box.
Notice NotMpegNotice();

// The mascot script that reads a shown comment out (backslash doubled, "%" -> "\%", CR -> "\n",
// LF dropped) between the two fixed texts.
std::string CommentScript(std::string_view shownComment);

// AnalyseMpegFile, then: a frame count that could not be had (message box, then with the mascot
// its script); an unreadable file ("ファイル名が不正です。"); not an MPEG file (NotMpegNotice); a
// DAT file (nothing); a file with a comment (with the mascot, the script that reads it out).
FileAnalysis AnalyseFile(const std::string& path, MediaCommands& media, Interaction& interaction,
                         const AnalyseOptions& options = {});
// The same for a disc image's track read in place (AnalyseTrack), named `name`.
FileAnalysis AnalyseFile(TrackStream& track, const std::string& name, Interaction& interaction,
                         const AnalyseOptions& options = {});

// The notice of a frame count that could not be had: the message box, then with the mascot its
// script.
void TellFrameCountFailed(Interaction& ui);

// The scanner with its one notice (the frame count that could not be had).
ScanOutcome ScanStream(const std::string& path, MediaCommands& media, Interaction& interaction);

// The text export's notice.
void ReportExportDone(bool written, Interaction& ui);

}  // namespace tolvane
