/*
 * Opens a file for a subcommand as the program's window would. A disc track is analysed in place;
 * any other path goes through MpvMediaService and MediaCommands, with a frame count whose
 * percentage CountProgress writes to stderr. ReportAnalysis then turns the result into an exit
 * status, or into nothing so the caller can go on. A not-MPEG result gets a more specific reason
 * when the track is empty or the file starts with an MPEG-2 pack header.
 */
#include "OpenForCli.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "Outcomes.h"
#include "analysis/FrameCount.h"
#include "analysis/notices/OpenNotices.h"
#include "common/Files.h"
#include "common/Translate.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

namespace tolvane::cli {
namespace {

// The count's percentage on stderr, when that is a terminal and the count has taken a second.
class CountProgress : public ProgressObserver {
  public:
    // Always returns true, so the count is never cancelled from here. Nothing is printed in the
    // first second after construction, and a line is written only when the whole percentage
    // changes. min(done, total) keeps an overshooting count at 100; integer division rounds down,
    // so 3 of 8 gives 37.
    bool Progressed(std::uint64_t done, std::uint64_t total) override {
        if (!show_ || total == 0) return true;
        if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return true;
        const auto percent = static_cast<int>(std::min(done, total) * 100 / total);
        if (percent != told_) {
            told_ = percent;
            // The leading carriage return puts each percentage over the one before it on the same
            // terminal line.
            std::fprintf(stderr, "\r%s %d%%", Tr("計数中"), percent);
            std::fflush(stderr);
        }
        return true;
    }
    // Ends the line only when a percentage was printed, so a count shorter than a second leaves
    // stderr untouched.
    ~CountProgress() override {
        if (told_ >= 0) std::fputc('\n', stderr);
    }
    CountProgress() = default;
    CountProgress(const CountProgress&) = delete;
    CountProgress& operator=(const CountProgress&) = delete;

  private:
    // Checked once, when the observer is made; output to a pipe or file gets no percentages.
    bool show_ = ::isatty(STDERR_FILENO) == 1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int told_ = -1;
};

// True when the file starts with an MPEG-2 pack header: 00 00 01 BA followed by a byte whose
// two top bits are 01 (an MPEG-1 pack has 0010 there).
bool StartsWithMpeg2Pack(const std::string& path) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    // A file that cannot be opened, or whose first five bytes cannot be read, counts as not a
    // pack, and the plain not-MPEG message stands.
    if (!file.Ok()) return false;
    std::array<std::uint8_t, 5> head{};
    if (!PreadAll(file.fd.get(), head.data(), head.size(), 0)) return false;
    // 0xC0 keeps the two top bits, which must be 01 (0x40).
    return head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA &&
           (head[4] & 0xC0) == 0x40;
}

}  // namespace

std::optional<int> OpenForCli(const Output& io, const std::string& path, FileAnalysis& analysis,
                              const AnalyseOptions& options, TrackStream* track) {
    if (track) {
        analysis = AnalyseTrack(*track, path, options);
        // An empty track gets its own reason; a non-empty track that is not MPEG falls through to
        // ReportAnalysis's generic message.
        if (analysis.result == OpenResult::NotMpeg && track->Size() == 0) {
            PrintFailure(io, messages::kBadMpegFile, "no MPEG pack in the track");
            return kExitFailed;
        }
        return ReportAnalysis(io, analysis);
    }
    MpvMediaService service;
    MediaCommands media(service);
    AnalyseOptions counted = options;
    // The walk that the media service's open makes, with its progress on a terminal.
    counted.frameCounter = [](FileReader& file, const std::string& name) {
        CountProgress progress;
        return CountFramesByWalk(file, name, &progress);
    };
    analysis = AnalyseMpegFile(path, media, counted);
    // The file is opened a second time only after the analysis found no MPEG, to tell an MPEG-2
    // program stream apart from other files.
    if (analysis.result == OpenResult::NotMpeg && StartsWithMpeg2Pack(path)) {
        PrintFailure(io, messages::kBadMpegFile,
                     "an MPEG-2 program stream, not supported by this command");
        return kExitFailed;
    }
    return ReportAnalysis(io, analysis);
}

// A zero position means no sequence header was found.
bool HasNoVideo(const FileAnalysis& analysis) { return analysis.info.SequenceHeaderPos == 0; }

int FailNoVideo(const Output& io) {
    PrintFailure(io, "no video stream (an audio-only stream): no frame size, rate or count");
    return kExitFailed;
}

}  // namespace tolvane::cli
