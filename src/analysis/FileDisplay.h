// What opening a file shows in the main window, apart from the window itself: the kind of a file
// by its first bytes, the recovery file's name, the comment as the comment box shows it and as
// the mascot reads it, the analysis report and the estimated video bit rate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

enum class FileKind { None, Mpeg, Dat };

// "Mpeg" when the head starts 00 00 01 BA 21 00 (an MPEG-1 pack start); "Dat" when it is a
// RIFF/CDXA image ("RIFF", four size bytes, "CDXAfmt"); else "None". `head` holds the first
// 15 bytes, or fewer for a short file.
FileKind DetectFileKind(std::string_view head);

// The recovery file beside `mpegPath`: a final ".MPG" or ".DAT" (any case) becomes ".TVN";
// otherwise ".TVN" is appended.
std::string RecoveryFilePathFor(std::string_view mpegPath);

// The comment as the comment box shows it (UTF-8 in, UTF-8 out). The box shows a text only up to
// its first NUL. An encoder may store the comment behind a NUL as a two-byte big-endian length
// and the text: when the comment holds a NUL, the first of the positions 1..20 whose two codes
// give the number of characters that follow them selects those last characters.
std::string ShownComment(std::string_view comment);

// The comment escaped for a mascot script: "\" doubled, "%" as "\%", CR as "\n", LF dropped.
std::string EscapeForScript(std::string_view text);

// The estimated video bit rate from the file size, the play time text, the video pack size text
// and the audio bit rate list text: "0" when the pack size or the play time reads as 0.
std::string EstimateVideoBitRate(std::uintmax_t fileSize, std::string_view playTimeText,
                                 std::string_view videoPackSizeText,
                                 std::string_view audioBitRateText);

// The texts the main window shows after an analysis, from which the report is built.
struct ShownValues {
    std::string fileName;
    std::string frameWidth, frameHeight, aspectRatio, vbvBuffer, frameRate, videoBitRate;
    std::string numberOfFrames, numberOfTimes, videoPackSize, muxRate;
    std::string audioBitRate, samplingRate, audioMode, audioPackSize;
    std::string comment;
};

// The analysis report (UTF-8), lines joined by CR LF, no line end after the comment.
std::string BuildReportText(const ShownValues& v);

namespace scripts {
inline constexpr const char* kChooseFile =
    "\\h\\s[0]MPEGファイルを選択してください。\\u\\s[10]\\w5Video-CDのDATファイルを選べば、MPEGに変換できるらしいよ。";
inline constexpr const char* kNotMpeg = "\\h\\s[7]こんなファイル、いらないっ！\\u\\s[11]\\w8落ち着けっ！";
inline constexpr const char* kCommentBefore = "\\h\\s[0]んっ？・・・なにか、書いてある。\\n\\n";
inline constexpr const char* kCommentAfter =
    "\\u\\s[10]\\w8\\w8微妙にビットレートが無駄になっとるんじゃ・・・。";
inline constexpr const char* kReportWritten = "\\h\\s[0]解析結果をテキストファイルに書き出しました。";
inline constexpr const char* kReportFailed =
    "\\h\\s[0]テキストファイルの書き込みに失敗しました。\\u\\s[10]ディスクの空き容量が足りないかも。";
}  // namespace scripts

namespace messages {
inline constexpr const char* kBadFileName = "ファイル名が不正です。";
inline constexpr const char* kNotMpeg = "ＭＰＥＧファイルが不正です。";
inline constexpr const char* kReportWritten = "解析結果をテキストファイルに書き出しました。";
inline constexpr const char* kReportFailed = "テキストファイルの書き込みに失敗しました。";
}  // namespace messages

}  // namespace tolvane
