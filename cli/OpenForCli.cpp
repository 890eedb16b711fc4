#include "OpenForCli.h"

#include "Outcomes.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

namespace tolvane::cli {

std::optional<int> OpenForCli(const std::string& path, FileAnalysis& analysis) {
    MpvMediaService service;
    MediaCommands media(service);
    analysis = AnalyseMpegFile(path, media);
    return ReportAnalysis(Output{}, analysis);
}

}  // namespace tolvane::cli
