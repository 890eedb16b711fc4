// info, check and gop over several files: each record names its file, the exit status is the
// worst of the files', and a failure line names the file it is about.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::FailureLine;
using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// Three files: one that passes every rule, one that fails a rule, one that is not there.
struct ThreeFiles {
    TempDir dir;
    std::string good = (dir / "good.mpg").string();
    std::string bad = (dir / "bad.mpg").string();
    std::string missing = (dir / "missing.mpg").string();
    ThreeFiles() {
        WriteBytes(good, ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
        WriteBytes(bad, ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
        // The Video-CD aspect ratio makes the stream pass every rule.
        EXPECT_EQ(RunCli({"write", "-q", "--no-recovery", good, "--aspect", "1.095"}).exitCode, 0);
    }
};

TEST(ManyFiles, CheckNamesEachFileAndEndsWithOneLineAFile) {
    const ThreeFiles f;
    const auto r = RunCli({"check", f.good, f.bad, f.missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind(f.good + ":\nビデオパディングパック ・・・ 問題なし\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n" + f.bad + ":\n"), std::string::npos);
    const std::string summary =
        "\npass\t" + f.good + "\nfail\t" + f.bad + "\nfail\t" + f.missing + "\n";
    ASSERT_GE(r.out.size(), summary.size());
    EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary);
    EXPECT_EQ(r.err, FailureLine(f.missing, "ファイル名が不正です。: No such file or directory\n"));

    // One file alone prints its rows as before, without its name.
    const auto one = RunCli({"check", f.good});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out.rfind("ビデオパディングパック ・・・ 問題なし\n", 0), 0u);
    EXPECT_EQ(one.out.find("pass\t"), std::string::npos);
}

TEST(ManyFiles, JsonIsAnArrayOrOneLineAFileWithTheWorstExitStatus) {
    const ThreeFiles f;
    for (const char* command : {"info", "check", "gop"}) {
        SCOPED_TRACE(command);
        const auto array = RunCli({command, "--json", f.good, f.missing, f.bad});
        EXPECT_EQ(array.exitCode, 1);
        const auto records = nlohmann::json::parse(array.out);
        ASSERT_TRUE(records.is_array());
        ASSERT_EQ(records.size(), 3u);
        const std::vector<std::string> paths{f.good, f.missing, f.bad};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(records[k]["FilePath"], paths[k]);
            EXPECT_EQ(records[k]["SchemaVersion"], 1);
        }
        EXPECT_EQ(records[1]["ExitStatus"], 1);
        EXPECT_EQ(records[1]["Failures"][0], "ファイル名が不正です。: No such file or directory");

        const auto lines = RunCli({command, "--json-lines", f.good, f.bad});
        std::istringstream in(lines.out);
        std::vector<nlohmann::json> parsed;
        for (std::string line; std::getline(in, line);)
            parsed.push_back(nlohmann::json::parse(line));
        ASSERT_EQ(parsed.size(), 2u);
        EXPECT_EQ(parsed[0]["FilePath"], f.good);
        EXPECT_EQ(parsed[1]["FilePath"], f.bad);

        // One file without --json-lines: one object, as scripts have read it so far.
        EXPECT_TRUE(nlohmann::json::parse(RunCli({command, "--json", f.good}).out).is_object());
    }
}

TEST(ManyFiles, OutcomesSayWhatTheyAre) {
    TempDir dir;
    WriteBytes(dir / "notes.txt", std::string(3000, 'x'));
    const std::string notes = (dir / "notes.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"gop", notes},
         1,
         FailureLine(notes, "ＭＰＥＧファイルが不正です。: no MPEG start code in the file\n")},
        {{"info", Fixture("mpeg2-bframes.mpg").string()},
         1,
         FailureLine(Fixture("mpeg2-bframes.mpg").string(),
                     "ＭＰＥＧファイルが不正です。: an MPEG-2 program stream, not supported by "
                     "this command\n")},
        {{"--version"}, 0, ""},
        {{"-V"}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    EXPECT_EQ(RunCli({"gop", notes}).out, "");  // no report of nothing
    EXPECT_EQ(RunCli({"-V"}).out.rfind("tolvane-cli 0.92 (revision ", 0), 0u);
}

}  // namespace
}  // namespace tolvane
