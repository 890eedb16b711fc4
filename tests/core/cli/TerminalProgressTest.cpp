// Progress of pad and batch on a terminal (a pseudo-terminal made by script(1)), and none with -q
// or when stderr is no terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// What the terminal shows of `arguments`: stdout and stderr as script(1) records them.
std::string OnATerminal(const std::string& arguments) {
    const std::string command = "script -qec " +
                                Quoted(std::string(TOLVANE_CLI_PATH) + " " + arguments) +
                                " /dev/null </dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) ::pclose(pipe);
    return out;
}

TEST(TerminalProgress, PadAndBatchShowItOnATerminalUnlessQuiet) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    TempDir dir;
    std::string source = ReadBytes(Fixture("mplex-vcd.mpg"));
    source.erase(2324, 2324);  // without its audio padding pack
    WriteBytes(dir / "p.mpg", source);
    WriteBytes(dir / "a.mpg", ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    WriteBytes(dir / "b.mpg", ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    const std::string p = Quoted((dir / "p.mpg").string());
    const std::string files =
        Quoted((dir / "a.mpg").string()) + " " + Quoted((dir / "b.mpg").string());

    const std::string pad = OnATerminal("pad " + p);
    EXPECT_NE(pad.find("\r書込み中...100.00%"), std::string::npos) << pad;
    const std::string batch = OnATerminal("batch " + files);
    EXPECT_NE(batch.find("\r一括書換え中...1/2\r一括書換え中...2/2"), std::string::npos) << batch;

    EXPECT_EQ(OnATerminal("pad -q " + p).find("書込み中"), std::string::npos);
    EXPECT_EQ(OnATerminal("batch -q " + files).find("一括書換え中"), std::string::npos);
    // No terminal: no progress.
    EXPECT_EQ(test::RunCli({"pad", (dir / "p.mpg").string()}).err, "");
}

}  // namespace
}  // namespace tolvane
