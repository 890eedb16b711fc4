/*
 * Runs the write, restore and pad commands of tolvane-cli on copies of fixture streams in a
 * temporary folder, then checks the files, notices and exit codes. Rewritten headers are checked
 * from outside with ffprobe, and the recovery file is read back through ReadRecoveryFile. Restore
 * must give back the exact original bytes. Exit code 2 marks a refused option and 1 a failure at
 * run time, and the checked cases leave the stream unchanged and no recovery file behind.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "editing/RecoveryFile.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// Asks ffprobe for the video stream's frame rate, bit rate and sample aspect ratio as one compact
// line of key=value pairs; if popen fails the result is empty.
std::string Probe(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -select_streams v -show_entries "
        "stream=r_frame_rate,bit_rate,sample_aspect_ratio -of compact=p=0 '" +
        file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(CliWrite, RewriteProbesWithTheNewValuesAndRestoreGivesTheFileBack) {
    TempDir dir;
    const auto file = dir / "clip.mpg";
    const std::string original = ReadBytes(Fixture("one-gop-vcd.mpg"));
    WriteBytes(file, original);
    const auto r = RunCli(
        {"write", file.string(), "--fps", "25.000", "--bitrate", "1000000", "--aspect", "1.0000"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The notice speaks of the restore command, not of the window's button.
    EXPECT_EQ(r.out, "復元用ファイルを書き込みました。tolvane-cli restore " + file.string() +
                         " で書換る前の状態に戻せます。\n書換えが終了しました。\n");
    // The rewrite changes header fields in place, so the file keeps its size.
    EXPECT_EQ(std::filesystem::file_size(file), original.size());
    // --aspect 1.0000 reads back as 1:1, --fps 25.000 as 25/1, and the bit rate unchanged as
    // 1000000.
    EXPECT_EQ(Probe(file), "sample_aspect_ratio=1:1|r_frame_rate=25/1|bit_rate=1000000\n");
    // The record, and the trailer naming the stream.
    const RecoveryReadResult saved = ReadRecoveryFile(dir / "clip.TVN");
    EXPECT_EQ(saved.status, RecoveryReadStatus::Ok);
    ASSERT_TRUE(saved.trailer);
    EXPECT_EQ(saved.trailer->streamName, "clip.mpg");
    EXPECT_EQ(saved.trailer->streamSize, original.size());
    // The recovery file holds 51 bytes of record followed by the encoded trailer; re-encoding the
    // decoded trailer checks that nothing more is appended.
    EXPECT_EQ(std::filesystem::file_size(dir / "clip.TVN"),
              51u + EncodeRecoveryTrailer(*saved.trailer).size());

    // A second restore must still leave the original bytes, not undo anything further.
    for (int i = 0; i < 2; ++i) {  // restoring twice changes nothing more
        EXPECT_EQ(RunCli({"restore", file.string()}).exitCode, 0);
        EXPECT_TRUE(ReadBytes(file) == original);
    }
}

TEST(CliWrite, NoRecoveryAndRefusedValues) {
    TempDir dir;
    const auto file = dir / "clip.mpg";
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    WriteBytes(file, original);
    EXPECT_EQ(RunCli({"write", file.string(), "--fps", "29.9"}).exitCode, 2);  // no such rate
    EXPECT_EQ(RunCli({"write", file.string(), "--bogus"}).exitCode, 2);
    // The number parses, but it does not fit the 18-bit header field: in 400 bps units the largest
    // value is 262143 × 400 = 104857200. So it fails at run time with 1 rather than being refused
    // with 2.
    EXPECT_EQ(RunCli({"write", file.string(), "--bitrate", "104857500"}).exitCode, 1);  // 18 bits
    EXPECT_TRUE(ReadBytes(file) == original);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
    // --no-recovery lets the write succeed without creating clip.TVN.
    EXPECT_EQ(RunCli({"write", file.string(), "--vcd", "--no-recovery"}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
    const auto missing = RunCli({"write", (dir / "none.mpg").string()});
    EXPECT_EQ(missing.exitCode, 1);
    // A missing input is a run-time failure whose first line names the file with the bad-file-name
    // message.
    EXPECT_EQ(missing.err.rfind(
                  test::FailureLine((dir / "none.mpg").string(), "ファイル名が不正です。"), 0),
              0u);
}

TEST(CliPad, PaddedCopyOfAStreamWithoutAudioPaddingPack) {
    TempDir dir;
    // The mplex stream without its second pack (the audio padding pack).
    std::string source = ReadBytes(Fixture("mplex-vcd.mpg"));
    // The second pack starts at byte 2324 and is 2324 bytes long, so this erase removes exactly
    // that pack.
    source.erase(2324, 2324);
    const auto file = dir / "clip.mpg";
    WriteBytes(file, source);
    const auto before = RunCli({"info", "--json", file.string()});
    ASSERT_NE(before.out.find("\"HasAudioPaddingPack\": false"), std::string::npos);

    const auto r = RunCli({"pad", file.string(), "--vcd"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // pad prints only the path of the new copy, the stem plus _Tolv.MPG beside the source. It
    // writes no recovery file and leaves the source as it was.
    EXPECT_EQ(r.out, (dir / "clip_Tolv.MPG").string() + "\n");
    EXPECT_TRUE(ReadBytes(file) == source);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
    const auto after = RunCli({"info", "--json", (dir / "clip_Tolv.MPG").string()});
    // Positions count from 1: the video padding pack at 1, and the added audio padding pack at
    // 2325 = 1 + 2324, right after it.
    for (const char* expected : {"\"VideoPaddingPackPos\": 1,", "\"AudioPaddingPackPos\": 2325,",
                                 "\"VideoPaddingPackSize\": 2324,",
                                 "\"AudioPaddingPackSize\": 2324,", "\"HasAudioPaddingPack\": true",
                                 "\"AspectRatioCode\": 12,", "\"VideoBitRate\": 1150000,"})
        EXPECT_NE(after.out.find(expected), std::string::npos) << expected << "\n" << after.out;
    // The copy already has an audio padding pack, so padding it again is a run-time failure.
    EXPECT_EQ(RunCli({"pad", (dir / "clip_Tolv.MPG").string()}).exitCode, 1);  // has one already
}

}  // namespace
}  // namespace tolvane
