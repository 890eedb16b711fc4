#include "analysis/FrameCount.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/Files.h"
#include "common/Numbers.h"
#include "media/MediaLength.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

constexpr const char* kAlias = "mpeg";

// Whether the file went on unchanged while it was read: the same size and modification time, and
// its name still leads to it.
bool Unchanged(const std::string& path, int fd, const struct stat& before) {
    struct stat after {};
    if (::fstat(fd, &after) != 0) return false;
    if (after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        return false;
    const auto named = IdentityOf(path);
    return named && *named == IdentityOf(after);
}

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
    FrameCount count;
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) return count;
    StopWatch watch(progress);
    const auto summary = WalkVideoStream(file.fd.get(), blockSize, &watch);
    if (watch.Stopped()) {
        count.result = FrameCount::Result::Stopped;
        return count;
    }
    if (!summary || !HasMediaLength(*summary) || !Unchanged(path, file.fd.get(), file.info))
        return count;
    count.result = FrameCount::Result::Counted;
    count.frames = Stored(summary->pictures);
    count.playTimeMs = Stored(summary->playTimeMs);
    return count;
}

FrameCount CountTrackFramesByWalk(const std::string& path, const FileExtent& extent,
                                  ProgressObserver* progress, std::size_t blockSize) {
    FrameCount count;
    TrackStream track(path, extent);
    if (!track.Ok()) return count;
    // Each raw sector holds at most one pack of the stream.
    const auto sectors = static_cast<std::uint64_t>(extent.Length()) / syntax::vcd::kSectorBytes;
    StopWatch watch(progress);
    const auto summary =
        WalkVideoStream(track, &watch, sectors * syntax::vcd::kPackBytes, blockSize);
    if (watch.Stopped()) {
        count.result = FrameCount::Result::Stopped;
        return count;
    }
    struct stat after {};
    if (!summary || !HasMediaLength(*summary) || !track.Ok() || ::stat(path.c_str(), &after) != 0 ||
        !(StampOf(after) == track.Stamp()))
        return count;
    count.result = FrameCount::Result::Counted;
    count.frames = Stored(summary->pictures);
    count.playTimeMs = Stored(summary->playTimeMs);
    return count;
}

}  // namespace tolvane
