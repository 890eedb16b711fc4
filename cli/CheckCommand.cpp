// tolvane-cli check FILE: the Video-CD check list over the values the main window shows right
// after opening the file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "ConsoleInteraction.h"
#include "analysis/OpenFile.h"
#include "editing/CheckList.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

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

    MpvMediaService service;
    MediaCommands media(service);
    ConsoleInteraction interaction;
    const FileAnalysis a = AnalyseFile(files[0], media, interaction);
    switch (a.result) {
        case OpenResult::Unreadable:
            std::fprintf(stderr, "%s%s%s\n", kBadFileNameMessage, a.reason.empty() ? "" : ": ",
                         a.reason.c_str());
            return kExitFailed;
        case OpenResult::NotMpeg:
            std::fprintf(stderr, "%s\n", kBadMpegFileMessage);
            return kExitFailed;
        case OpenResult::DatFile:
            std::fprintf(stderr, "%s: DAT file, convert it with dat2mpg\n", kBadMpegFileMessage);
            return kExitFailed;
        case OpenResult::Analysed:
            break;
    }
    // Notices of the analysis (a failed frame-count query) do not change the judgement.
    for (const std::string& message : interaction.messages)
        std::fprintf(stderr, "%s\n", message.c_str());

    const CheckListResult result =
        JudgeCheckList(FieldValuesFromRecord(a.info), CheckListFileValuesOf(a.info));
    const std::string text = FormatCheckList(result);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return result.allPassed ? kExitOk : kExitFailed;
}

}  // namespace tolvane::cli
