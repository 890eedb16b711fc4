// The length a player gives for a stream: counted by the walk over it, and given only for a stream
// that holds MPEG video with a frame rate it can play.
#pragma once

#include <cstdint>

#include "demux/VideoStreamWalk.h"
#include "syntax/CodeTables.h"

namespace tolvane {

// The length of the open media: its pictures (counted by a walk over the stream, so exact) and
// its play time, each part of a joined stream at its own frame rate. The frame rate of the first
// sequence header turns frames into milliseconds and back.
struct MediaLength {
    std::int64_t frames = 0;
    std::int64_t milliseconds = 0;
    std::int64_t rateNumerator = 0;
    std::int64_t rateDenominator = 1;

    double FramesPerSecond() const {
        return rateNumerator > 0
                   ? static_cast<double>(rateNumerator) / static_cast<double>(rateDenominator)
                   : 0.0;
    }
};

// Whether a player opens a stream of this walk (the command strings' "open" refuses any other
// with "invalid file"): a sequence header, at least one picture and a known frame rate.
inline bool HasMediaLength(const VideoStreamSummary& summary) {
    return summary.hasSequenceHeader && summary.pictures != 0 &&
           syntax::FrameRateOfCode(summary.frameRateCode).has_value();
}

}  // namespace tolvane
