#include "OpenForCli.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Outcomes.h"
#include "analysis/FrameCount.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

namespace tolvane::cli {
namespace {

// The count's percentage on stderr, when that is a terminal and the count has taken a second.
class CountProgress : public ProgressObserver {
  public:
    bool Progressed(std::uint64_t done, std::uint64_t total) override {
        if (!show_ || total == 0) return true;
        if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return true;
        const auto percent = static_cast<int>(std::min(done, total) * 100 / total);
        if (percent != told_) {
            told_ = percent;
            std::fprintf(stderr, "\r計数中 %d%%", percent);
            std::fflush(stderr);
        }
        return true;
    }
    ~CountProgress() override {
        if (told_ >= 0) std::fputc('\n', stderr);
    }
    CountProgress() = default;
    CountProgress(const CountProgress&) = delete;
    CountProgress& operator=(const CountProgress&) = delete;

  private:
    bool show_ = ::isatty(STDERR_FILENO) == 1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int told_ = -1;
};

}  // namespace

std::optional<int> OpenForCli(const std::string& path, FileAnalysis& analysis,
                              const AnalyseOptions& options) {
    MpvMediaService service;
    MediaCommands media(service);
    AnalyseOptions counted = options;
    // The walk that the media service's open makes, with its progress on a terminal.
    counted.frameCounter = [](const std::string& file) {
        CountProgress progress;
        return CountFramesByWalk(file, &progress);
    };
    analysis = AnalyseMpegFile(path, media, counted);
    return ReportAnalysis(Output{}, analysis);
}

}  // namespace tolvane::cli
