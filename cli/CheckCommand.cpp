// tolvane-cli check FILE: the Video-CD check list over the values the main window shows right
// after opening the file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "analysis/OpenFile.h"
#include "editing/notices/CheckListReport.h"

namespace tolvane::cli {
namespace {

constexpr const char* kCheckUsage =
    "Usage: tolvane-cli check FILE\n"
    "\n"
    "Judge FILE against the Video-CD (NTSC) check list, on the values the main window shows\n"
    "right after opening it. Prints the twelve rows, each failed row followed by its\n"
    "explanation. Exit status 0 when every row passes, 1 otherwise.\n";

}  // namespace

int RunCheck(int argc, char** argv) {
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kCheckUsage, stdout);
            return kExitOk;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tolvane-cli check: unknown option '%s'\n", argv[k]);
            return kExitUsage;
        }
        files.emplace_back(arg);
    }
    if (files.size() != 1) {
        std::fputs(kCheckUsage, stderr);
        return kExitUsage;
    }

    FileAnalysis a;
    if (auto code = OpenForCli(files[0], a)) return *code;

    const CheckListResult result =
        JudgeCheckList(FieldValuesFromRecord(a.info), CheckListFileValuesOf(a.info));
    const std::string text = FormatCheckList(result);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return result.allPassed ? kExitOk : kExitFailed;
}

}  // namespace tolvane::cli
