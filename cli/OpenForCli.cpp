#include "OpenForCli.h"

#include <cstdio>

#include "Commands.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

namespace tolvane::cli {

std::optional<int> OpenForCli(const std::string& path, ConsoleInteraction& ui, FileAnalysis& analysis) {
    MpvMediaService service;
    MediaCommands media(service);
    analysis = AnalyseFile(path, media, ui);
    switch (analysis.result) {
        case OpenResult::Unreadable:
            std::fprintf(stderr, "%s%s%s\n", kBadFileNameMessage, analysis.reason.empty() ? "" : ": ",
                         analysis.reason.c_str());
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
    for (const std::string& message : ui.messages) std::fprintf(stderr, "%s\n", message.c_str());
    ui.messages.clear();
    return std::nullopt;
}

}  // namespace tolvane::cli
