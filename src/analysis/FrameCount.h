// The exact frame count and play time of a stream: asked of the media service under the alias
// "mpeg", or counted by the walk over the stream itself, which tells its progress and can be
// stopped (the main window counts that way beside its own thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/Progress.h"
#include "demux/VideoStreamWalk.h"
#include "disc/TrackStream.h"
#include "media/MediaCommands.h"

namespace tolvane {

struct FrameCount {
    enum class Result {
        Counted,
        Failed,   // the media service could not open the file: 0 frames and 0 ms
        Stopped,  // the observer said stop: nothing is known
    };
    Result result = Result::Failed;
    std::int32_t frames = 0;
    std::int32_t playTimeMs = 0;
    bool operator==(const FrameCount&) const = default;
};

// A count that tells its progress and stops when told to: what the main window runs beside its
// own thread.
using FrameCounter = std::function<FrameCount(const std::string& path, ProgressObserver& progress)>;

// "open" the file under the alias "mpeg", the length in milliseconds and in frames, "close": the
// scanner's media queries. A length that does not fit 32 bits reads as 0.
FrameCount CountFramesWithMedia(const std::string& path, MediaCommands& media);

// The numbers the media service gives, from the walk over the stream: `progress` is told the bytes
// behind (of the file size) at steps of at least `blockSize` bytes and may stop the walk. A file
// that is not a stream the service opens, cannot be read, or is replaced, changed or removed while
// it is walked gives Failed, as the media service's open of it would.
FrameCount CountFramesByWalk(const std::string& path, ProgressObserver* progress,
                             std::size_t blockSize = kDefaultWalkBlockSize);
// The same over the file already open in `file` (read from its start), which `path` names: the
// name must still lead to that file, unchanged, when the walk has ended.
FrameCount CountFramesByWalk(FileReader& file, const std::string& path, ProgressObserver* progress);

// The same walk over the track that lies in `extent` of the disc image file `path`, read in place
// as the stream its extraction writes; `progress` is told the stream's bytes behind of the bytes
// its sectors can hold at most. A track that cannot be read, or whose file is replaced or changed
// while it is walked, gives Failed.
FrameCount CountTrackFramesByWalk(const std::string& path, const FileExtent& extent,
                                  ProgressObserver* progress,
                                  std::size_t blockSize = kDefaultWalkBlockSize);

}  // namespace tolvane
