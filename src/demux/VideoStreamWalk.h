// A walk over an MPEG program stream (or a bare MPEG video stream) that counts the coded pictures
// of the first video stream exactly. Time-stamp based durations go wrong on streams joined end to
// end; this count does not, and each picture lasts a frame period of the sequence it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/FileReader.h"
#include "common/Progress.h"

namespace tolvane {

struct VideoStreamSummary {
    bool programStream = false;  // the file starts with a pack (otherwise a bare video stream)
    bool hasSequenceHeader = false;
    std::int64_t pictures = 0;    // picture start codes in the payload of stream E0
    int frameRateCode = 0;        // of the first sequence header with a frame rate (0 when none)
    std::int64_t longestGop = 0;  // most pictures between two GOP headers
    // The pictures' play time: each picture at the frame rate of the last sequence header before
    // it (pictures before the first rate at that first rate), in milliseconds rounded half to
    // even; 0 without a frame rate.
    std::int64_t playTimeMs = 0;
};

// The walk's read buffer. Tests pass small ones (at least kMinimumWalkBlockSize) to put headers
// on buffer boundaries.
inline constexpr std::size_t kDefaultWalkBlockSize = (1 << 20) + (1 << 10);
inline constexpr std::size_t kMinimumWalkBlockSize = FileReader::kMinimumBufferSize;

// Reads `path` and follows its packs and packets (ReadStreams); only the payload of stream E0 is
// searched, so start codes that lie in audio data, padding or packet headers are not counted, and
// a start code split between two video packets is found. Nothing when the file cannot be read.
//
// `progress`, when given, is told the bytes behind (of the file's size) when the walk starts and
// each time it has moved on by at least `blockSize` bytes; when it answers stop, the walk ends at
// once and gives nothing.
std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path,
                                                  std::size_t blockSize = kDefaultWalkBlockSize,
                                                  ProgressObserver* progress = nullptr);
// The same walk over an open descriptor (read from offset 0; not closed here).
std::optional<VideoStreamSummary> WalkVideoStream(int fd,
                                                  std::size_t blockSize = kDefaultWalkBlockSize,
                                                  ProgressObserver* progress = nullptr);
// The same walk over any source of bytes; `progress` is told at steps of at least `step` bytes of
// `total` (0 when not known).
std::optional<VideoStreamSummary> WalkVideoStream(ByteSource& source,
                                                  ProgressObserver* progress = nullptr,
                                                  std::uint64_t total = 0,
                                                  std::size_t step = kDefaultWalkBlockSize);

}  // namespace tolvane
