/*
 * Tests the info subcommand, and one write, with a local RunCli that runs the program through
 * std::system, sends stdout and stderr to files in a TempDir and reads them back. The plain report
 * is checked for its heading, some chosen lines and its closing comment section, and the JSON form
 * for exact fields. Streams joined end to end must count every frame and add up the play time of
 * each part at that part's own rate. A write on a plain program stream must change only the
 * sequence headers and two audio header bytes. Each failure prints nothing on stdout and begins
 * stderr with the program's message.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/ByteSource.h"
#include "demux/SequenceHeaders.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// exitCode is -1 when the child did not exit normally.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliRun RunCli(const std::string& args) {
    TempDir dir;
    // args goes to the shell as it is, so paths in it must already be quoted, as Arg does.
    const std::string command = std::string(TOLVANE_CLI_PATH) + " " + args + " >" +
                                (dir / "out").string() + " 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "out"),
            ReadBytes(dir / "err")};
}

// Wraps a path in single quotes so the shell passes it as one word.
std::string Arg(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(InfoCommand, PrintsTheReportAndTheRecord) {
    const auto file = Fixture("ffmpeg-ntsc-vcd.mpg");
    const CliRun report = RunCli("info " + Arg(file));
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(
        report.out.rfind(
            "Tolvane Version 0.92\n\nファイル名 : " + file.string() + "\n\n---ビデオ---\n", 0),
        0u);
    for (const char* line :
         {"\n総フレーム数　　: 60 Frames\n", "\n再生時間　　　　: 2.00 Seconds\n",
          "\nビットレート　　　　: 224000 bps\n", "\nサンプリング周波数　: 44100 Hz\n",
          "\nチャンネルモード　　: ステレオ\n"})
        EXPECT_NE(report.out.find(line), std::string::npos) << line;
    const std::string end = "---コメント---\n\n";
    EXPECT_EQ(report.out.substr(report.out.size() - end.size()), end);
    // The report on stdout has LF line ends only: no CR appears anywhere in it.
    EXPECT_EQ(report.out.find('\r'), std::string::npos);

    const CliRun json = RunCli("info --json " + Arg(file));
    EXPECT_EQ(json.exitCode, 0);
    for (const std::string& field : std::vector<std::string>{
             "\"FrameCount\": 60,", "\"PlayTimeMs\": 2002,", "\"HasVideoPaddingPack\": true,",
             "\"AudioPaddingPackPos\": 4649,", "\"MuxRate\": 3528,",
             "\"SequenceHeaderBytes\": \"16 00 F0 14 02 CE E0 A0\",",
             "\"AudioHeaderBytes\": \"B0 04\",", "\"EstimatedVideoBitRate\": 1132000,",
             "\"Comment\": \"\",",
             "\"RecoveryFilePath\": \"" + (file.parent_path() / "ffmpeg-ntsc-vcd.TVN").string() +
                 "\""})
        EXPECT_NE(json.out.find(field), std::string::npos) << field;
}

TEST(InfoCommand, CountsEveryFrameOfStreamsJoinedEndToEnd) {
    TempDir dir;
    const std::string one = ReadBytes(Fixture("mplex-vcd.mpg"));
    // Three 60-frame parts, so 180 frames in all and 3 x 2002 = 6006 ms.
    WriteBytes(dir / "joined.mpg", one + ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")) + one);
    const CliRun r = RunCli("info --json " + Arg(dir / "joined.mpg"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\"FrameCount\": 180,"), std::string::npos);
    EXPECT_NE(r.out.find("\"PlayTimeMs\": 6006,"), std::string::npos);
}

TEST(InfoCommand, PlayTimeOfPartsWithDifferentFrameRates) {
    TempDir dir;
    // 60 pictures at 29.97 (2002 ms), then 24 at 23.976 (1001 ms).
    WriteBytes(dir / "joined.mpg", ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")) +
                                       ReadBytes(Fixture("film-23976-mono.mpg")));
    const CliRun r = RunCli("info --json " + Arg(dir / "joined.mpg"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\"FrameCount\": 84,"), std::string::npos);
    // 2002 + 1001 = 3003 ms, because each part is timed at its own rate; 84 frames at 29.97 alone
    // would give about 2803 ms.
    EXPECT_NE(r.out.find("\"PlayTimeMs\": 3003,"), std::string::npos);
}

// ffmpeg's plain program stream (2048-byte packs) puts its first audio packet behind a video
// packet inside the first pack; later audio packets hold false syncs. The header is the first
// byte of that packet's payload, and a rewrite changes that header and the sequence header only.
TEST(InfoCommand, FirstAudioHeaderOfAPlainProgramStream) {
    TempDir dir;
    const auto file = dir / "plain.mpg";
    const std::string before = ReadBytes(Fixture("plain-mpeg.mpg"));
    WriteBytes(file, before);
    const CliRun r = RunCli("info --json " + Arg(file));
    EXPECT_EQ(r.exitCode, 0);
    // AudioHeaderPos is 1-based: 2062 is offset 2061, which is why offsets 2061 and 2062 are the
    // only audio bytes allowed to change below.
    EXPECT_NE(r.out.find("\"AudioHeaderPos\": 2062,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"AudioHeaderBytes\": \"B0 C4\","), std::string::npos);
    EXPECT_NE(r.out.find("\"AudioBitRateIndex\": 11,"), std::string::npos);  // 224 kbit/s
    EXPECT_NE(r.out.find("\"SamplingRateIndex\": 0,"), std::string::npos);   // 44.1 kHz

    const CliRun write = RunCli("write " + Arg(file) + " --vcd");
    EXPECT_EQ(write.exitCode, 0) << write.err;
    const std::string after = ReadBytes(file);
    ASSERT_EQ(after.size(), before.size());
    // The offset just past the first sequence header's start code, where its eight bytes begin.
    const std::size_t sequence = before.find("\x00\x00\x01\xB3"s) + 4;
    // The first sequence header and every repeat of it (the same eight bytes) take the new bytes.
    MemorySource source(before);
    std::vector<std::size_t> repeats;
    // h.position is 1-based like the other positions, so position - 1 is the offset, which can be
    // compared with sequence.
    for (const SequenceHeaderAt& h : ListSequenceHeaders(source))
        if (h.bytes == ListSequenceHeaders(source, 1)[0].bytes)
            repeats.push_back(static_cast<std::size_t>(h.position - 1));
    ASSERT_EQ(repeats.front(), sequence);
    for (const std::size_t at : repeats) EXPECT_EQ(after.substr(at, 8), after.substr(sequence, 8));
    // Every byte outside the repeated headers and the two audio header bytes must be unchanged;
    // ASSERT stops at the first difference and reports its 1-based position.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool header = std::any_of(repeats.begin(), repeats.end(),
                                        [&](std::size_t at) { return i >= at && i < at + 8; }) ||
                            i == 2061 || i == 2062;
        if (!header) {
            ASSERT_EQ(after[i], before[i]) << "position " << i + 1;
        }
    }
    EXPECT_NE(after.substr(2061, 2), before.substr(2061, 2));  // mono became stereo
    // Analysed again, the rewritten header is still found where it was.
    EXPECT_NE(RunCli("info --json " + Arg(file)).out.find("\"AudioHeaderPos\": 2062,"),
              std::string::npos);
}

TEST(InfoCommand, FailuresExitWithTheProgramsMessage) {
    TempDir dir;
    WriteBytes(dir / "empty.mpg", "");
    WriteBytes(dir / "mpeg2.mpg", "\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8"s +
                                      std::string(3000, '\0'));
    std::string random;
    // A fixed byte sequence that is the same on every run: 13, 151, and so on, each value taken
    // mod 251.
    for (int i = 0; i < 20000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
    WriteBytes(dir / "random.mpg", random);
    WriteBytes(dir / "a.DAT",
               "RIFF\x10\x20\x30\x40"
               "CDXAfmt "s);
    const auto line = [&](const char* name, const std::string& message) {
        return FailureLine((dir / name).string(), message);
    };
    struct Case {
        std::string args;
        int exitCode;
        std::string err;  // the start of stderr
    } cases[] = {
        {"info " + Arg(dir / "missing.mpg"), 1,
         line("missing.mpg", "ファイル名が不正です。: No such file or directory\n")},
        {"info " + Arg(dir.path()), 1,
         FailureLine(dir.path().string(), "ファイル名が不正です。: Is a directory\n")},
        {"info " + Arg(dir / "empty.mpg"), 1, line("empty.mpg", "ＭＰＥＧファイルが不正です。\n")},
        {"info " + Arg(dir / "mpeg2.mpg"), 1,
         line("mpeg2.mpg",
              "ＭＰＥＧファイルが不正です。: an MPEG-2 program stream, not supported by this "
              "command\n")},
        {"info " + Arg(dir / "random.mpg"), 1,
         line("random.mpg", "ＭＰＥＧファイルが不正です。\n")},
        // A .DAT file is read through its sectors: this one holds no pack.
        {"info " + Arg(dir / "a.DAT"), 1,
         line("a.DAT", "ＭＰＥＧファイルが不正です。: no MPEG pack in the track\n")},
        {"info", 2, "Usage: tolvane-cli info"},
        {"info --xml " + Arg(dir / "a.DAT"), 2, "tolvane-cli info: unknown option '--xml'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        // No failure writes anything on stdout.
        EXPECT_EQ(r.out, "");
    }
    // An audio-only stream is reported, then fails: it has no frame count, size or rate.
    const std::string audioOnly = Fixture("audio-only.mpg").string();
    const CliRun audio = RunCli("info " + Arg(audioOnly));
    EXPECT_EQ(audio.exitCode, 1);
    EXPECT_EQ(audio.err, FailureLine(audioOnly, "フレーム数・再生時間の取得に失敗しました。\n") +
                             FailureLine(audioOnly,
                                         "no video stream (an audio-only stream): no "
                                         "frame size, rate or count\n"));
    // The report is still printed, with a frame count of 0, before the two failure lines.
    EXPECT_NE(audio.out.find("\n総フレーム数　　: 0 Frames\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
