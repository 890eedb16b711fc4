/*
 * Checks the steps of opening a file: how its first bytes are classified, how the recovery path is
 * named, how a comment is cleaned for display and turned into a mascot script, how the estimated
 * video bit rate and the report text are built, and how AnalyseFile ties these together.
 * AnalyseFile reads and classifies the file, then scans it through MediaCommands. It reports
 * problems through the interaction object, either as a message box or as a mascot script. The
 * fakes record every media command and user-visible event, so the tests can assert on their exact
 * order.
 */
#include "analysis/OpenFile.h"
#include "analysis/notices/OpenNotices.h"
#include "common/Sjis.h"

#include <gtest/gtest.h>

#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// Short heads are enough when they hold the needed bytes: six bytes classify an MPEG file. A RIFF
// head needs the full "CDXAfmt" tag from offset 8, so a head cut one byte short, a WAVE tag, or an
// empty string all give FileKind::None.
TEST(OpenFile, KindOfFileByItsFirstBytes) {
    struct Case {
        std::string head;
        FileKind kind;
    } cases[] = {
        {"\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x1B\x91\x00\x00\x01"s, FileKind::Mpeg},
        {"\x00\x00\x01\xBA\x21\x00"s, FileKind::Mpeg},
        {"\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8\x00"s, FileKind::None},  // MPEG-2
        {"\x00\x00\x01\xBA\x21\x01"s, FileKind::None},
        {"RIFF\x10\x20\x30\x40" "CDXAfmt"s, FileKind::Dat},
        {"RIFF\x10\x20\x30\x40" "CDXAfm"s, FileKind::None},
        {"RIFF\x10\x20\x30\x40" "WAVEfmt"s, FileKind::None},
        {"", FileKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(KindOfFileHead(c.head), c.kind) << testing::PrintToString(c.head);
}

// Per these cases, ".mpg" and ".Dat" are replaced whatever their letter case. Any other ending,
// such as ".mpeg", an empty name, or a bare "mpg" with no dot, gets ".TVN" appended.
TEST(OpenFile, RecoveryFilePathReplacesOrAppends) {
    const std::pair<const char*, const char*> cases[] = {
        {"/v/a.mpg", "/v/a.TVN"}, {"/v/a.mpeg", "/v/a.mpeg.TVN"}, {"/v/a.Dat", "/v/a.TVN"},
        {"/v/a.MPG", "/v/a.TVN"}, {"", ".TVN"},                  {"mpg", "mpg.TVN"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(RecoveryFilePath(name), expected) << name;
}

TEST(OpenFile, ShownCommentAndItsMascotScript) {
    // The text after a NUL and a length byte is shown. In these cases the text before that prefix
    // is shown instead when the length byte claims more characters than follow it: 9 against the
    // three in "xyz".
    EXPECT_EQ(DisplayedComment("\0\x05Hello"s), "Hello");
    EXPECT_EQ(DisplayedComment("ab\0\x09xyz"s), "ab");
    EXPECT_EQ(DisplayedComment("plain"), "plain");
    EXPECT_EQ(DisplayedComment("xx\0\x02ok"s), "ok");  // the prefix may follow other characters
    // A 200-character comment: its low length byte C8 is a one-byte character of the code page
    // (a half-width kana once read into text), whose code is still C8.
    const std::string text200(200, 'c');
    EXPECT_EQ(DisplayedComment(SjisToUtf8("\0\0\xC8"s + text200)), text200);
    // Backslashes and percent signs are escaped, and CR LF becomes the script's line break, before
    // the text is placed between the fixed mascot lines.
    EXPECT_EQ(CommentScript("a\\b%c\r\nd"),
              "\\h\\s[0]んっ？・・・なにか、書いてある。\\n\\na\\\\b\\%c\\nd"
              "\\u\\s[10]\\w8\\w8微妙にビットレートが無駄になっとるんじゃ・・・。");
}

TEST(OpenFile, EstimatedVideoBitRate) {
    MpegInfo info;
    info.PlayTimeMs = 60000;
    info.AudioBitRateIndex = 11;  // 224000
    info.VideoPackSize = 2324;
    // Only the audio bit rate differs between these two results, and the gap of 224000 is exactly
    // that rate. So the "Free" index removes nothing from the total.
    EXPECT_EQ(EstimatedVideoBitRateText(10'000'000, info), "1090000");
    info.AudioBitRateIndex = 0;  // "Free" counts as 0
    EXPECT_EQ(EstimatedVideoBitRateText(10'000'000, info), "1314000");
    // At 4 ms the play time rounds to zero seconds, and the estimate falls back to "0" rather than
    // dividing by it. A zero pack size below does the same.
    info.PlayTimeMs = 4;  // shows as 0.00
    EXPECT_EQ(EstimatedVideoBitRateText(10'000'000, info), "0");
    info.PlayTimeMs = 60000;
    info.VideoPackSize = 0;
    EXPECT_EQ(EstimatedVideoBitRateText(10'000'000, info), "0");
}

TEST(OpenFile, ReportTextLines) {
    MpegInfo info;
    info.FrameWidth = 352;
    info.FrameHeight = 240;
    info.AspectRatioCode = 15;  // no entry: the line ends after ": "
    info.VbvBufferSize = 40960;
    info.FrameRateCode = 4;
    info.VideoBitRate = 1150000;
    info.FrameCount = 60;
    info.PlayTimeMs = 2002;
    info.VideoPackSize = 2324;
    info.MuxRate = 3528;
    info.AudioBitRateIndex = 11;
    info.SamplingRateIndex = 0;
    info.AudioModeIndex = 1;
    info.AudioPackSize = 2324;
    // The text uses CR LF line ends. The comment is added at the end as given, and 2002 ms is
    // shown to two decimals as 2.00 seconds.
    EXPECT_EQ(BuildReportText("/v/a.mpg", info, "line1\r\nline2"),
              "Tolvane Version 0.92\r\n\r\nファイル名 : /v/a.mpg\r\n\r\n---ビデオ---\r\n"
              "フレームサイズ　: 352×240\r\nアスペクト比　　: \r\nＶＢＶバッファ　: 40960 Bytes\r\n"
              "フレームレート　: 29.970 fps\r\nビットレート　　: 1150000 bps\r\n"
              "総フレーム数　　: 60 Frames\r\n再生時間　　　　: 2.00 Seconds\r\n"
              "パックサイズ　　: 2324 Bytes\r\nＭｕｘレート　　: 3528 Bytes\r\n---オーディオ---\r\n"
              "ビットレート　　　　: 224000 bps\r\nサンプリング周波数　: 44100 Hz\r\n"
              "チャンネルモード　　: ジョイントステレオ\r\nパックサイズ　　　　: 2324 Bytes\r\n"
              "---コメント---\r\nline1\r\nline2");
}

// Each failure gives exactly one visible notice. An unreadable path gets the same message with or
// without the mascot. A file that is not MPEG beeps and gets a message, unless the mascot is
// available, when only its script is shown. A DAT file shows nothing. No case reaches the media
// layer.
TEST(OpenFile, AnalyseFileTellsEachFailureOnce) {
    TempDir dir;
    WriteBytes(dir / "mpeg2.mpg", "\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8\x00\x00"s);
    WriteBytes(dir / "empty.mpg", "");
    WriteBytes(dir / "a.DAT", "RIFF\x10\x20\x30\x40" "CDXAfmt "s);
    struct Case {
        std::string path;
        bool mascot;
        OpenResult result;
        std::vector<std::string> events;
    } cases[] = {
        {(dir / "missing.mpg").string(), false, OpenResult::Unreadable, {"message: ファイル名が不正です。"}},
        {(dir / "missing.mpg").string(), true, OpenResult::Unreadable, {"message: ファイル名が不正です。"}},
        {dir.path().string(), false, OpenResult::Unreadable, {"message: ファイル名が不正です。"}},
        {"", false, OpenResult::Unreadable, {"message: ファイル名が不正です。"}},
        {(dir / "mpeg2.mpg").string(), false, OpenResult::NotMpeg, {"beep", "message: ＭＰＥＧファイルが不正です。"}},
        {(dir / "empty.mpg").string(), false, OpenResult::NotMpeg, {"beep", "message: ＭＰＥＧファイルが不正です。"}},
        {(dir / "mpeg2.mpg").string(), true, OpenResult::NotMpeg,
         {"script: \\h\\s[7]こんなファイル、いらないっ！\\u\\s[11]\\w8落ち着けっ！"}},
        {(dir / "a.DAT").string(), true, OpenResult::DatFile, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeMediaService service;
        MediaCommands media(service);
        ScriptedInteraction ui;
        ui.mascotAvailable = c.mascot;
        const FileAnalysis a = AnalyseFile(c.path, media, ui);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(ui.events, c.events);
        EXPECT_TRUE(service.commands.empty());
    }
}

TEST(OpenFile, AnalyseFileFillsEverythingTheWindowShows) {
    TempDir dir;
    const auto path = (dir / "c.mpg").string();
    // The user data start code sits 136 bytes behind the sequence header's first byte, and the
    // tail begins 8 bytes in, hence the index 136 - 8.
    const std::string userData = Bytes({0x00, 0x00, 0x01, 0xB2});
    std::string tail(200, '\x55');
    tail.replace(136 - 8, 16, userData + "\x00\x05Hello"s + Bytes({0x00, 0x00, 0x01, 0xB8}));
    WriteBytes(path, Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xC0)) +
                         Pack(Packet(0xE0, BufferAndPts(), SequenceHeader() + tail)) +
                         Pack(Packet(0xC0, BufferAndPts(), AudioFrameHeader())) + Pack(""));
    FakeMediaService service;
    int lengthQueries = 0;
    // The first length query runs in millisecond format and the second in frame format, so the
    // answers give 60000 ms and 1798 frames.
    service.fallback = [&](const std::string& c) {
        if (c == "status mpeg length") return FakeMediaService::Answer{0, ++lengthQueries == 1 ? "60000" : "1798"};
        return FakeMediaService::Answer{};
    };
    MediaCommands media(service);
    ScriptedInteraction ui;
    ui.mascotAvailable = true;
    const FileAnalysis a = AnalyseFile(path, media, ui);
    ASSERT_EQ(a.result, OpenResult::Analysed);
    EXPECT_EQ(a.info.Comment, "\x00\x05Hello"s);
    EXPECT_EQ(a.shownComment, "Hello");
    EXPECT_EQ(ui.scripts, std::vector<std::string>{CommentScript("Hello")});
    // 60000 ms is shown as "60.00" seconds.
    EXPECT_EQ(a.playTimeText, "60.00");
    EXPECT_EQ(a.frameCountText, "1798");
    EXPECT_EQ(a.recoveryFilePath, (dir / "c.TVN").string());
    // The file is five packs of 2324 bytes, so the estimate is computed from the file's size.
    EXPECT_EQ(a.estimatedVideoBitRate, EstimatedVideoBitRateText(5 * 2324, a.info));
    EXPECT_EQ(a.reportText, BuildReportText(path, a.info, "Hello"));
}

}  // namespace
}  // namespace tolvane
