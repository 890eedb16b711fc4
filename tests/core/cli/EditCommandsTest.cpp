/*
 * Drives the help, batch and restore subcommands as child processes through the RunCli helper.
 * Batch is checked on a synthetic stream, whose sequence header bytes are read back directly, and
 * on real fixtures, whose fields are read back through info --json by InfoField. A file that
 * cannot be rewritten is logged once on stdout and the run exits 1, but the good files are still
 * rewritten. Restore must put back, byte for byte, what an earlier batch run changed, and must
 * fail on a file that has nothing saved.
 */
#include <gtest/gtest.h>

#include "editing/RecoveryFile.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

TEST(Cli, HelpAndUnknownCommands) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: tolvane-cli"), std::string::npos);
    const auto unknown = RunCli({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    // An unknown command gives exactly one line on stderr and exit 2.
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
    for (const char* command : {"restore", "batch"})
        EXPECT_EQ(RunCli({command, "--help"}).exitCode, 0) << command;
}

TEST(Cli, BatchRewritesGoodFilesAndPrintsTheLog) {
    TempDir dir;
    test::SyntheticStreamOptions o;
    o.sequenceBytes[3] = 0x35;  // 30 frames/s, not a Video-CD rate
    const auto stream = test::BuildSyntheticStream(o);
    WriteBytes(dir / "a.mpg", stream.bytes);
    // A file that is no MPEG stream makes the run exit 1 but does not stop a.mpg from being
    // rewritten.
    WriteBytes(dir / "bad.mpg", "not an mpeg file");
    const auto r = RunCli(
        {"batch", "--bitrate", "1152000", (dir / "a.mpg").string(), (dir / "bad.mpg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\"" + (dir / "bad.mpg").string() + "\"の書換に失敗しました。\n");
    const std::string a = ReadBytes(dir / "a.mpg");
    // sequenceHeaderPos is 1-based, so subtracting 1 gives the header's offset in the byte string.
    const auto seq = static_cast<std::size_t>(stream.sequenceHeaderPos - 1);
    EXPECT_EQ(static_cast<unsigned char>(a[seq + 3]), 0xC4);
    EXPECT_EQ(static_cast<unsigned char>(a[seq + 5]), 0xD0);  // 1152000 / 400 = 2880
    // The number options get the field's range check: 999999999 becomes 104857500, whose
    // 262144 units do not fit 18 bits, so the file is logged and left alone.
    const auto tooFast = RunCli({"batch", "--bitrate", "999999999", (dir / "a.mpg").string()});
    EXPECT_EQ(tooFast.exitCode, 1);
    EXPECT_TRUE(ReadBytes(dir / "a.mpg") == a);
    // A value outside a fixed list (frame rate, audio mode) and an option missing its value are
    // usage errors with exit 2, unlike an out-of-range bitrate, which is a per-file failure with
    // exit 1.
    EXPECT_EQ(RunCli({"batch", "--fps", "29.9", (dir / "a.mpg").string()}).exitCode, 2);
    EXPECT_EQ(RunCli({"batch", "--mode", "quad", (dir / "a.mpg").string()}).exitCode, 2);
    EXPECT_EQ(RunCli({"batch", "--width"}).exitCode, 2);
}

// A field of `tolvane-cli info --json FILE`, as printed.
std::string InfoField(const std::filesystem::path& file, const std::string& name) {
    const std::string json = RunCli({"info", "--json", file.string()}).out;
    const std::size_t at = json.find("\"" + name + "\": ");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 4;
    return json.substr(start, json.find_first_of(",\n", start) - start);
}

TEST(Cli, BatchOverRealFilesKeepsWhatItsOptionsKeepAndLogsEachBadFileOnce) {
    TempDir dir;
    for (const char* name : {"film-23976-mono.mpg", "pal-25.mpg", "video-only.mpg"})
        WriteBytes(dir / name, ReadBytes(test::Fixture(name)));
    // clip.dat, mpeg2.mpg and empty.mpg are each expected to be refused; together with
    // video-only.mpg they give the four failure lines, in argument order.
    WriteBytes(dir / "clip.dat", std::string("RIFF\x10\x00\x00\x00"
                                             "CDXAfmt ",
                                             16) +
                                     std::string(5000, '\0'));
    WriteBytes(dir / "mpeg2.mpg", std::string("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01", 10) +
                                      std::string(5000, '\0'));
    WriteBytes(dir / "empty.mpg", "");
    std::vector<std::string> args{"batch"};
    for (const char* name : {"film-23976-mono.mpg", "pal-25.mpg", "video-only.mpg", "clip.dat",
                             "mpeg2.mpg", "empty.mpg"})
        args.push_back((dir / name).string());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    std::string expected;
    for (const char* bad : {"video-only.mpg", "clip.dat", "mpeg2.mpg", "empty.mpg"})
        expected += "\"" + (dir / bad).string() + "\"の書換に失敗しました。\n";
    EXPECT_EQ(r.out, expected);

    const auto film = dir / "film-23976-mono.mpg";
    EXPECT_EQ(InfoField(film, "FrameRateCode"), "1");                  // 23.976 kept
    EXPECT_EQ(InfoField(film, "VbvBufferSize"), "10240");              // own VBV kept
    EXPECT_EQ(InfoField(film, "AudioModeIndex"), "0");                 // mono -> stereo
    EXPECT_EQ(InfoField(film, "AspectRatioCode"), "12");               // the main window's aspect
    EXPECT_EQ(InfoField(dir / "pal-25.mpg", "FrameRateCode"), "3");    // 25 kept: PAL
    EXPECT_EQ(InfoField(dir / "pal-25.mpg", "AspectRatioCode"), "8");  // PAL's 0.9157
    // A rewritten stream gets a .TVN file named after it without its extension; a refused file
    // gets none.
    EXPECT_TRUE(std::filesystem::exists(dir / "film-23976-mono.TVN"));
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.dat.TVN"));

    // Without the keep options every file gets the window's values.
    WriteBytes(film, ReadBytes(test::Fixture("film-23976-mono.mpg")));
    EXPECT_EQ(RunCli({"batch", "--write-vbv", "--write-frame-rate", "--write-mode", "--mode",
                      "joint", film.string()})
                  .exitCode,
              0);
    EXPECT_EQ(InfoField(film, "FrameRateCode"), "4");
    EXPECT_EQ(InfoField(film, "VbvBufferSize"), "40960");
    EXPECT_EQ(InfoField(film, "AudioModeIndex"), "1");
}

TEST(Cli, RestorePutsBackTheSavedBytes) {
    TempDir dir;
    test::SyntheticStreamOptions o;
    o.sequenceBytes[3] = 0x33;
    const auto stream = test::BuildSyntheticStream(o);
    WriteBytes(dir / "clip.mpg", stream.bytes);
    // Batch with no options must change this stream, so restore has something to put back.
    ASSERT_EQ(RunCli({"batch", (dir / "clip.mpg").string()}).exitCode, 0);
    ASSERT_FALSE(ReadBytes(dir / "clip.mpg") == stream.bytes);
    const auto r = RunCli({"restore", (dir / "clip.mpg").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "復元が終了しました。\n");
    EXPECT_TRUE(ReadBytes(dir / "clip.mpg") == stream.bytes);
    // A file for which nothing was saved cannot be restored: exit 1 and the failure line.
    const auto missing = RunCli({"restore", (dir / "other.mpg").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, test::FailureLine((dir / "other.mpg").string(),
                                             "復元用ファイルが不正または存在しません。\n"));
}

}  // namespace
}  // namespace tolvane
