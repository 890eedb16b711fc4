// A walk over an MPEG program stream (or a bare MPEG video stream) that counts the coded pictures
// of the first video stream exactly. Time-stamp based durations go wrong on streams joined end to
// end; this count does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tolvane {

struct VideoStreamSummary {
    bool programStream = false;     // packs were found (otherwise a bare video stream)
    bool hasSequenceHeader = false;
    std::int64_t pictures = 0;      // picture start codes in the payload of stream E0
    int frameRateCode = 0;          // of the first sequence header (0 when none)
    std::int64_t longestGop = 0;    // most pictures between two GOP headers
};

// The walk's read block. Tests pass small blocks (at least kMinimumWalkBlockSize, which holds the
// longest look-ahead the walk asks for) to put headers on block boundaries.
inline constexpr std::size_t kDefaultWalkBlockSize = (1 << 20) + (1 << 10);
inline constexpr std::size_t kMinimumWalkBlockSize = 128;

// Reads `path` in large blocks and follows its packs and packets; only the payload of video
// packets of stream E0 is searched, so start codes that lie in audio data, padding or packet
// headers are not counted, and a start code split between two video packets is found. Junk
// between packs is skipped up to the next start code. Nothing when the file cannot be read.
std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path,
                                                  std::size_t blockSize = kDefaultWalkBlockSize);
// The same walk over an open descriptor (read with pread from offset 0; not closed here).
std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize = kDefaultWalkBlockSize);

}  // namespace tolvane
