// The calc subcommand, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/Fixtures.h"

namespace {

// status is the child's exit code, or -1 when popen failed or the child did not exit normally; out
// is stdout only, since stderr goes to /dev/null.
struct Outcome {
    int status;
    std::string out;
};

// Runs a copy of the program in a folder of its own, so no settings file of a desktop program
// built beside it changes the media capacities.
Outcome RunCli(const std::string& arguments) {
    const tolvane::test::TempDir dir;
    const auto program = dir / "tolvane-cli";
    std::filesystem::copy_file(TOLVANE_CLI_PATH, program);
    // The arguments are pasted into the command line unquoted, so the shell splits each case
    // string on spaces.
    const std::string command = program.string() + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = ::pclose(pipe);
    // WIFEXITED guards WEXITSTATUS: a child killed by a signal gives -1, which matches neither 0
    // nor 2 in the tests.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Each case pairs a command line with the exact four lines it must print; the last case shows
// values out of range being pulled in rather than refused: a 123456 video rate prints as 99999.99,
// a time of 1:75 as 1:59, and a data disc leaves DiscFileSize empty.
TEST(CalcCommand, PrintsTheFieldsAfterTheOptions) {
    struct Case {
        const char* arguments;
        const char* out;
    } cases[] = {
        {"calc",
         "VideoBitRate=1807.80 kbit/s\nMpegFileSize=737.43 MB\nDiscFileSize=746.48 MB\n"
         "PlayTime=50:00\n"},
        {"calc --disc dvd --time 120:00 --media dvd",
         "VideoBitRate=4883.28 kbit/s\nMpegFileSize=4448.78 MB\nDiscFileSize=4482.27 MB\n"
         "PlayTime=120:00\n"},
        {"calc --compute time --video 1150",
         "VideoBitRate=1150.00 kbit/s\nMpegFileSize=737.43 MB\nDiscFileSize=746.48 MB\n"
         "PlayTime=73:56\n"},
        {"calc --compute size --disc data --audio 1536 --video 123456 --time 1:75",
         "VideoBitRate=99999.99 kbit/s\nMpegFileSize=1461.79 MB\nDiscFileSize=\nPlayTime=1:59\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCli(c.arguments);
        EXPECT_EQ(o.status, 0) << c.arguments;
        EXPECT_EQ(o.out, c.out) << c.arguments;
    }
}

// Each refusal must exit 2 and print nothing on stdout, so no partial fields appear before the
// refusal.
TEST(CalcCommand, RefusesWhatTheWindowDoesNotAllow) {
    for (const char* arguments : {"calc --compute size --media 1", "calc --audio 225",
                                  "calc --keep-vob", "calc --time 50", "calc --disc cd"}) {
        const Outcome o = RunCli(arguments);
        EXPECT_EQ(o.status, 2) << arguments;
        EXPECT_EQ(o.out, "") << arguments;
    }
}

}  // namespace
