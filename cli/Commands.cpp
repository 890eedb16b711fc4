#include "Commands.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tolvane::cli {
namespace {

constexpr const char* kUsage =
    "Usage: tolvane-cli COMMAND [OPTIONS] FILE...\n"
    "\n"
    "The command-line companion of Tolvane, over the same code as the desktop program.\n"
    "\n"
    "Commands:\n"
    "  info [--json] FILE      analyse an MPEG-1 program stream and print its report\n"
    "  check FILE              judge the file against the Video-CD (NTSC) check list\n"
    "  write FILE [VALUES]     rewrite the stream's headers in place (with a recovery file)\n"
    "  restore FILE            put back the header bytes saved in the recovery file\n"
    "  pad FILE [VALUES]       write a copy with an added audio padding pack\n"
    "  batch [OPTIONS] FILE... rewrite many files with the Video-CD values\n"
    "  gop FILE [--start PCT] [--end PCT] [-o REPORT | --json]\n"
    "                          the GOP analysis report of a range of the file\n"
    "  dat2mpg SOURCE TARGET   convert a Video-CD DAT file to MPEG\n"
    "  calc [OPTIONS]          the bit-rate calculator\n"
    "\n"
    "Run 'tolvane-cli COMMAND --help' for the options of a command.\n"
    "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

// One row for each subcommand; each lives in a file of its own.
constexpr Subcommand kSubcommands[] = {
    {"info", RunInfo},
    {"write", RunWrite},
    {"restore", RunRestore},
    {"pad", RunPad},
    {"batch", RunBatch},
    {"calc", RunCalc},
    {"check", RunCheck},
    {"dat2mpg", RunDat2Mpg},
    {"gop", RunGop},
};

}  // namespace

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    for (const Subcommand& sub : kSubcommands)
        if (sub.run && command == sub.name) return sub.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tolvane-cli: unknown command '%s' (see tolvane-cli --help)\n", argv[1]);
    return kExitUsage;
}

}  // namespace tolvane::cli
