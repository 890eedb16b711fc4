// Streams cut short (an interrupted download or copy) through every command that opens a stream:
// each ends with its ordinary result or failure, never with a signal.
#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

TEST(TruncatedStream, EveryCommandEndsNormally) {
    TempDir dir;
    WriteBytes(dir / "tiny.mpg", Bytes({0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01,
                                        0x00, 0x00, 0x01, 0xE0, 0x00, 0x10, 0x21}));
    // The ffmpeg fixture cut 4 bytes into the header of its first video packet (buffer size and
    // time stamps follow the length field).
    const std::string whole = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    const std::size_t video = whole.find(Bytes({0x00, 0x00, 0x01, 0xE0}));
    ASSERT_NE(video, std::string::npos);
    WriteBytes(dir / "cut.mpg", std::string_view(whole).substr(0, video + 10));
    for (const char* name : {"tiny.mpg", "cut.mpg"}) {
        const std::string file = (dir / name).string();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", file}, {"info", "--json", file}, {"check", file},
              {"write", "--vcd", file}, {"pad", file}, {"batch", file}}) {
            SCOPED_TRACE(args[0] + " " + name);
            const CliResult r = RunCli(args);
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << "\n" << r.err;
        }
    }
}

}  // namespace
}  // namespace tolvane
