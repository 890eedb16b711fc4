// The length the media service gives for a stream: counted by the walk over it, and given only for
// a stream that holds MPEG video with a frame rate it can play.
#pragma once

#include "demux/VideoStreamWalk.h"
#include "syntax/CodeTables.h"

namespace tolvane {

// Whether the media service opens a stream of this walk (it refuses any other with "invalid
// file"): a sequence header, at least one picture and a known frame rate.
inline bool HasMediaLength(const VideoStreamSummary& summary) {
    return summary.hasSequenceHeader && summary.pictures != 0 &&
           syntax::FrameRateOfCode(summary.frameRateCode).has_value();
}

}  // namespace tolvane
