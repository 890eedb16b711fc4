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
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
    for (const char* command : {"restore", "batch"}) EXPECT_EQ(RunCli({command, "--help"}).exitCode, 0) << command;
}

TEST(Cli, BatchRewritesGoodFilesAndPrintsTheLog) {
    TempDir dir;
    test::SyntheticStreamOptions o;
    o.sequenceBytes[3] = 0x33;  // 25 frames/s
    const auto stream = test::BuildSyntheticStream(o);
    WriteBytes(dir / "a.mpg", stream.bytes);
    WriteBytes(dir / "bad.mpg", "not an mpeg file");
    const auto r = RunCli({"batch", "--bitrate", "1152000", (dir / "a.mpg").string(), (dir / "bad.mpg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\"" + (dir / "bad.mpg").string() + "\"の書換に失敗しました。\n");
    const std::string a = ReadBytes(dir / "a.mpg");
    const auto seq = static_cast<std::size_t>(stream.sequenceHeaderPos - 1);
    EXPECT_EQ(static_cast<unsigned char>(a[seq + 3]), 0xC4);
    EXPECT_EQ(static_cast<unsigned char>(a[seq + 5]), 0xD0);  // 1152000 / 400 = 2880
    // The number options get the field's range check: 999999999 becomes 104857500, whose
    // 262144 units do not fit 18 bits, so the file is logged and left alone.
    const auto tooFast = RunCli({"batch", "--bitrate", "999999999", (dir / "a.mpg").string()});
    EXPECT_EQ(tooFast.exitCode, 1);
    EXPECT_TRUE(ReadBytes(dir / "a.mpg") == a);
    EXPECT_EQ(RunCli({"batch", "--fps", "29.97", (dir / "a.mpg").string()}).exitCode, 2);
    EXPECT_EQ(RunCli({"batch", "--mode", "quad", (dir / "a.mpg").string()}).exitCode, 2);
    EXPECT_EQ(RunCli({"batch", "--width"}).exitCode, 2);
}

TEST(Cli, RestorePutsBackTheSavedBytes) {
    TempDir dir;
    test::SyntheticStreamOptions o;
    o.sequenceBytes[3] = 0x33;
    const auto stream = test::BuildSyntheticStream(o);
    WriteBytes(dir / "clip.mpg", stream.bytes);
    ASSERT_EQ(RunCli({"batch", (dir / "clip.mpg").string()}).exitCode, 0);
    ASSERT_FALSE(ReadBytes(dir / "clip.mpg") == stream.bytes);
    const auto r = RunCli({"restore", (dir / "clip.mpg").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "復元が終了しました。\n");
    EXPECT_TRUE(ReadBytes(dir / "clip.mpg") == stream.bytes);
    const auto missing = RunCli({"restore", (dir / "other.mpg").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "復元用ファイルが不正または存在しません。\n");
}

}  // namespace
}  // namespace tolvane
