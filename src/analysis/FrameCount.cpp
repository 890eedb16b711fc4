#include "analysis/FrameCount.h"

#include <sys/stat.h>

#include "common/Files.h"
#include "common/Numbers.h"
#include "media/MediaLength.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

constexpr const char* kAlias = "mpeg";

// Lengths above the 32-bit range read as 0, as their texts do.
std::int32_t Stored(std::int64_t value) {
    return RoundToInt32(static_cast<double>(value)).value_or(0);
}

// The observer's answer, kept so that a stop can be told from a failed read.
class StopWatch : public ProgressObserver {
  public:
    explicit StopWatch(ProgressObserver* inner) : inner_(inner) {}
    bool Progressed(std::uint64_t done, std::uint64_t total) override {
        stopped_ = stopped_ || !GoOn(inner_, done, total);
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

  private:
    ProgressObserver* inner_;
    bool stopped_ = false;
};

// The count a finished walk gives: none after a stop, a failed read, a stream without length, or
// when the name no longer leads to the file as it was opened.
FrameCount CountOfWalk(const std::optional<VideoStreamSummary>& summary, const StopWatch& watch,
                       bool readOk, const std::string& path, const FileStamp& opened) {
    FrameCount count;
    if (watch.Stopped()) {
        count.result = FrameCount::Result::Stopped;
        return count;
    }
    struct stat after {};
    if (!summary || !HasMediaLength(*summary) || !readOk || ::stat(path.c_str(), &after) != 0 ||
        !(StampOf(after) == opened))
        return count;
    count.result = FrameCount::Result::Counted;
    count.frames = Stored(summary->pictures);
    count.playTimeMs = Stored(summary->playTimeMs);
    return count;
}

// The walk over an open file, told at steps of `step` bytes.
FrameCount CountByWalk(FileReader& file, const std::string& path, ProgressObserver* progress,
                       std::size_t step) {
    if (!file.Ok()) return {};
    StopWatch watch(progress);
    const auto summary = WalkVideoFile(file, &watch, step);
    return CountOfWalk(summary, watch, file.Ok(), path, file.Stamp());
}

}  // namespace

FrameCount CountFramesWithMedia(const std::string& path, MediaCommands& media) {
    FrameCount count;
    media.MediaClose(kAlias);
    if (media.MediaOpen(path, kAlias) != 0) return count;
    count.result = FrameCount::Result::Counted;
    media.MediaSetTimeFormat("milliseconds", kAlias);
    count.playTimeMs = RoundToInt32(ReadLeadingNumber(media.MediaStatusLength(kAlias))).value_or(0);
    media.MediaSetTimeFormat("frames", kAlias);
    count.frames = RoundToInt32(ReadLeadingNumber(media.MediaStatusLength(kAlias))).value_or(0);
    media.MediaClose(kAlias);
    return count;
}

FrameCount CountFramesByWalk(const std::string& path, ProgressObserver* progress,
                             std::size_t blockSize) {
    FileReader file(path, blockSize);
    return CountByWalk(file, path, progress, blockSize);
}

FrameCount CountFramesByWalk(FileReader& file, const std::string& path,
                             ProgressObserver* progress) {
    return CountByWalk(file, path, progress, kDefaultWalkBlockSize);
}

FrameCount CountTrackFramesByWalk(const std::string& path, const FileExtent& extent,
                                  ProgressObserver* progress, std::size_t blockSize) {
    TrackStream track(path, extent);
    if (!track.Ok()) return {};
    // Each raw sector holds at most one pack of the stream.
    const auto sectors = static_cast<std::uint64_t>(extent.Length()) / syntax::vcd::kSectorBytes;
    StopWatch watch(progress);
    const auto summary =
        WalkVideoStream(track, &watch, sectors * syntax::vcd::kPackBytes, blockSize);
    return CountOfWalk(summary, watch, track.Ok(), path, track.Stamp());
}

}  // namespace tolvane
