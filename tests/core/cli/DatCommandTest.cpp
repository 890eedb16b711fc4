/*
 * Tests the dat2mpg subcommand, which turns a RIFF/CDXA .DAT file back into an MPEG stream, by
 * running the program through the RunCli helper. The first test compares the output byte for byte
 * with a fixture. It also checks that info run on the DAT in place gives the same JSON record as
 * info run on the converted stream. The second test walks through refusals of bad sources and
 * targets, and through usage errors, and checks that none of them touches the source or creates
 * the target. The third test covers a cut-off last pack and DAT files with no pack at all.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/DatBuilder.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

TEST(CliDat2Mpg, ConvertsAVideoCdDatBackToItsStream) {
    TempDir dir;
    const auto r =
        RunCli({"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(), (dir / "out.mpg").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");  // stderr is no terminal: no progress
    EXPECT_EQ(ReadBytes(dir / "out.mpg"), ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));

    // The converted stream opens as any MPEG file, and the DAT file read in place gives its record
    // (the file's name aside).
    const auto converted = RunCli({"info", "--json", (dir / "out.mpg").string()});
    EXPECT_EQ(converted.exitCode, 0);
    const auto info = RunCli({"info", "--json", Fixture("ffmpeg-ntsc-vcd.DAT").string()});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.err, "");
    // from and upTo cut each document down to the span from the Comment key up to, but not
    // including, the RecoveryFilePath key.
    const auto from = [](const std::string& json) { return json.substr(json.find("\"Comment\"")); };
    const auto upTo = [](const std::string& json) {
        return json.substr(0, json.find("\"RecoveryFilePath\""));
    };
    EXPECT_EQ(upTo(from(info.out)), upTo(from(converted.out)));
    // The DAT read in place must mark its positions as positions in the converted stream.
    EXPECT_NE(info.out.find("\"PositionsIn\": \"ConvertedStream\""), std::string::npos);
}

TEST(CliDat2Mpg, RefusalsAndUsage) {
    TempDir dir;
    const std::string dat = DatFile(NumberedPacks(2));
    WriteBytes(dir / "a.DAT", dat);
    // This file has a RIFF header but WAVE where the other test sources have CDXA, so it is
    // refused as the wrong format rather than as unreadable.
    WriteBytes(dir / "wave.DAT",
               "RIFF\x10\x20\x30\x40"
               "WAVEfmt data"s);
    WriteBytes(dir / "short.DAT", "RIFF"s);
    WriteBytes(dir / "-dash.DAT", dat);
    // A symlink to the source, given as the target, is refused like the source itself, and the
    // error names the link path.
    std::filesystem::create_symlink(dir / "a.DAT", dir / "link.mpg");
    const auto path = [&](const char* name) { return (dir / name).string(); };
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        // A failure names the source when reading it failed, else the target.
        {{"dat2mpg", path("wave.DAT"), path("o.mpg")},
         1,
         FailureLine(path("wave.DAT"), "ファイルの形式が違います。\n")},
        {{"dat2mpg", path("short.DAT"), path("o.mpg")},
         1,
         FailureLine(path("short.DAT"), "ファイル名が不正です。: shorter than 15 bytes\n")},
        {{"dat2mpg", path("none.DAT"), path("o.mpg")},
         1,
         FailureLine(path("none.DAT"), "ファイル名が不正です。: No such file or directory\n")},
        {{"dat2mpg", path("a.DAT"), path("a.DAT")},
         1,
         FailureLine(path("a.DAT"), "変換元のDATファイルには出力できません。\n")},
        {{"dat2mpg", path("a.DAT"), path("link.mpg")},
         1,
         FailureLine(path("link.mpg"), "変換元のDATファイルには出力できません。\n")},
        {{"dat2mpg", path("a.DAT"), path("none/o.mpg")},
         1,
         FailureLine(path("none/o.mpg"),
                     "ファイルの書き込みに失敗しました。: No such file or directory\n")},
        {{"dat2mpg", path("a.DAT")}, 2, ""},
        {{"dat2mpg", "--fast", path("a.DAT"), path("o.mpg")},
         2,
         "tolvane-cli dat2mpg: unknown option '--fast'\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1];
        // An empty expected err, as in the usage case missing its target, means stderr is not
        // compared.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.args[1];
        }
    }
    // After all the refusals the source is unchanged and no o.mpg exists, so a refused conversion
    // writes nothing.
    EXPECT_EQ(ReadBytes(dir / "a.DAT"), dat);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.mpg"));

    // "--" ends the options, so a name that starts with a dash is a file.
    EXPECT_EQ(RunCli({"dat2mpg", "--", path("-dash.DAT"), path("o.mpg")}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "o.mpg"), Joined(NumberedPacks(2)));

    const auto help = RunCli({"--help"});
    EXPECT_NE(help.out.find("  dat2mpg SOURCE TARGET"), std::string::npos);
    EXPECT_EQ(
        RunCli({"dat2mpg", "--help"})
            .out.rfind("Usage: tolvane-cli dat2mpg [-q] [--json] [--track N] SOURCE TARGET\n", 0),
        0u);
}

// A last pack cut off by the end of the file ends the target as read, and stderr says so (the
// conversion still succeeded); a DAT file without any pack is a failure that replaces nothing.
TEST(CliDat2Mpg, TellsOfACutOffLastPackAndOfNoPack) {
    TempDir dir;
    // 2322 bytes of one pack; the message below reports them as 2322 of 2324 bytes.
    const std::string cut = NumberedPack(5).substr(0, 2322);
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(2, false), 0) + cut);
    const auto r = RunCli({"dat2mpg", (dir / "a.DAT").string(), (dir / "o.mpg").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, test::FailureLine((dir / "a.DAT").string(),
                                       "最後のパックが途中で切れていたため、読めた分だけを書き出し"
                                       "ました。: 2322 of 2324 bytes appended as read\n"));
    // The target holds the two whole packs followed by the 2322 bytes of the cut pack, with
    // nothing added to make up the missing bytes.
    EXPECT_TRUE(ReadBytes(dir / "o.mpg") == Joined(NumberedPacks(2, false)) + cut);

    WriteBytes(dir / "empty.DAT", DatHeader(0));  // a RIFF/CDXA file of zero sectors
    // Three zeroed sectors of 2352 bytes: the file has sectors, but none of them holds a pack.
    WriteBytes(dir / "nothing.DAT", DatHeader(3) + std::string(3 * 2352, '\0'));
    for (const char* source : {"empty.DAT", "nothing.DAT"}) {
        // Because the target already holds "earlier", the test can show that a failed conversion
        // leaves it as it was.
        WriteBytes(dir / "out.mpg", "earlier");
        const auto none = RunCli({"dat2mpg", (dir / source).string(), (dir / "out.mpg").string()});
        EXPECT_EQ(none.exitCode, 1) << source;
        EXPECT_EQ(none.err, test::FailureLine((dir / source).string(),
                                              "DATファイルにMPEGのパックがありません。\n"))
            << source;
        EXPECT_EQ(ReadBytes(dir / "out.mpg"), "earlier") << source;
    }
    // After both the successes and the failures, no temporary or partial file remains in the
    // folder.
    EXPECT_EQ(FolderListing(dir.path()),
              (std::vector<std::string>{"a.DAT", "empty.DAT", "nothing.DAT", "o.mpg", "out.mpg"}));
}

}  // namespace
}  // namespace tolvane
