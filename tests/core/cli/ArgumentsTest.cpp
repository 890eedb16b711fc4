// The command line's argument handling: help on every command, "--" ending the options, and
// JSON that stays valid for a file name that is not UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

TEST(CliArguments, HelpListsTheCommandsThatExistAndEachAnswersHelp) {
    const auto help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // Only the part after "Commands:" is searched, where each command must start an indented line.
    const std::string commands = help.out.substr(help.out.find("Commands:\n"));
    for (const char* command :
         {"info", "check", "write", "restore", "pad", "batch", "gop", "dat2mpg", "calc"}) {
        EXPECT_NE(commands.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        const auto own = RunCli({command, "--help"});
        EXPECT_EQ(own.exitCode, 0) << command;
        // Each command's own help starts with its usage line, and -h prints exactly the same text.
        EXPECT_EQ(own.out.rfind(std::string("Usage: tolvane-cli ") + command, 0), 0u) << command;
        EXPECT_EQ(RunCli({command, "-h"}).out, own.out) << command;
    }
    // An unknown command exits with 2, like the usage errors below. The top-level help also lists
    // exit code 3.
    EXPECT_EQ(RunCli({"play", "x"}).exitCode, 2);  // no such command
    EXPECT_NE(help.out.find("3 a write failed part-way"), std::string::npos);
}

TEST(CliArguments, DoubleDashEndsTheOptionsAndValuesTakeEitherForm) {
    TempDir dir;
    // A file named with a leading dash can only be passed after "--".
    WriteBytes(dir / "-clip.mpg", ReadBytes(Fixture("mplex-vcd.mpg")));
    const auto info = RunCli({"info", "--json", "--", (dir / "-clip.mpg").string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    const auto relative = RunCli({"check", "--", "-clip.mpg"});
    EXPECT_EQ(relative.exitCode, 1);  // no such file here: the name was taken as a file
    EXPECT_EQ(relative.err.rfind(test::FailureLine("-clip.mpg", "ファイル名が不正です。"), 0), 0u)
        << relative.err;
    EXPECT_EQ(RunCli({"check", "-clip.mpg"}).exitCode, 2);  // without "--" it is an option

    // "--name=value" and "--name value" give identical output.
    EXPECT_EQ(RunCli({"calc", "--disc=dvd", "--media", "dvd"}).out,
              RunCli({"calc", "--disc", "dvd", "--media=dvd"}).out);
    const auto twice = RunCli(
        {"write", (dir / "-clip.mpg").string(), "--width", "480", "--width=352", "--no-recovery"});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;  // the last value of a field wins
    // Reading the file back shows the later width of 352.
    EXPECT_NE(RunCli({"info", "--json", "--", (dir / "-clip.mpg").string()})
                  .out.find("\"FrameWidth\": 352,"),
              std::string::npos);
    // An option missing its value, or a second file for write, is a usage error with exit code 2.
    EXPECT_EQ(RunCli({"write", (dir / "-clip.mpg").string(), "--width"}).exitCode, 2);
    EXPECT_EQ(RunCli({"write", "a.mpg", "b.mpg"}).exitCode, 2);
}

TEST(CliArguments, JsonOfAFileNameThatIsNotUtf8IsValidWithTheBytesReplaced) {
    TempDir dir;
    // The two bytes in the middle are not valid UTF-8.
    const std::string name = "clip\xA9\xFF.mpg";
    WriteBytes(dir / name, ReadBytes(Fixture("mplex-vcd.mpg")));
    const auto r = RunCli({"info", "--json", (dir / name).string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    // Each bad byte becomes its own three-byte replacement sequence, so the output still parses as
    // JSON.
    EXPECT_EQ(json["FilePath"], (dir / "clip\xEF\xBF\xBD\xEF\xBF\xBD.mpg").string());
    // The stream fields are read as usual despite the odd name.
    EXPECT_EQ(json["MuxRate"], 3528);
    EXPECT_EQ(json["HasVideoPaddingPack"], true);
    EXPECT_EQ(json["SequenceHeaderBytes"].get<std::string>().size(), 23u);  // "16 00 F0 …"
}

}  // namespace
}  // namespace tolvane
