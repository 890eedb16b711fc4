#include "OpenForCli.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "analysis/notices/OpenNotices.h"
#include "common/Files.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

namespace tolvane::cli {
namespace {

// True when the file starts with an MPEG-2 pack header: 00 00 01 BA followed by a byte whose
// two top bits are 01 (an MPEG-1 pack has 0010 there).
bool StartsWithMpeg2Pack(const std::string& path) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) return false;
    std::array<std::uint8_t, 5> head{};
    if (!PreadAll(file.fd.get(), head.data(), head.size(), 0)) return false;
    return head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA &&
           (head[4] & 0xC0) == 0x40;
}

}  // namespace

std::optional<int> OpenForCli(const Output& io, const std::string& path, FileAnalysis& analysis,
                              const AnalyseOptions& options) {
    MpvMediaService service;
    MediaCommands media(service);
    analysis = AnalyseMpegFile(path, media, options);
    if (analysis.result == OpenResult::NotMpeg && StartsWithMpeg2Pack(path)) {
        PrintFailure(io, messages::kBadMpegFile,
                     "an MPEG-2 program stream, not supported by this command");
        return kExitFailed;
    }
    return ReportAnalysis(io, analysis);
}

bool HasNoVideo(const FileAnalysis& analysis) { return analysis.info.SequenceHeaderPos == 0; }

int FailNoVideo(const Output& io) {
    PrintFailure(io, "no video stream (an audio-only stream): no frame size, rate or count");
    return kExitFailed;
}

}  // namespace tolvane::cli
