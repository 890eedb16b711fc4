// A walk over an MPEG program stream (or a bare MPEG video stream) that counts the coded pictures
// of the first video stream exactly. Time-stamp based durations go wrong on streams joined end to
// end; this count does not, and each picture lasts a frame period of the sequence it belongs to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/FileReader.h"
#include "common/Files.h"
#include "common/Progress.h"
#include "demux/VideoStartCodes.h"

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
    bool operator==(const VideoStreamSummary&) const = default;
};

// The count itself, for a reader of the video payload that also does other work in the same pass
// (the stream scanner): it is told every start code that `Fields()` asks for, then finished.
class PictureCount {
  public:
    // Pictures and GOP headers without field bytes, sequence headers with at least their first 4
    // (the byte that holds the frame-rate code). A finder may ask more of a kind.
    static std::array<std::int8_t, 256> Fields();
    void StartCode(const VideoStartCode& code);
    // Adds the count of the payload that follows this one's, counted from its own start.
    void Append(const PictureCount& later);
    // The payload has ended (after the finder's Finish): the summary.
    VideoStreamSummary Finish(bool programStream);

  private:
    VideoStreamSummary s_;
    std::int64_t gopPictures_ = 0;  // pictures behind the last GOP header
    bool sawGop_ = false;
    std::int64_t beforeFirstGop_ = 0;  // pictures before the first GOP header
    int rateCode_ = 0;                 // of the last sequence header with a frame rate
    std::map<int, std::int64_t> picturesAtRate_;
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
// The same walk over a file open for reading, from its start whatever was read of it before;
// `progress` is told at steps of at least `step` bytes of the file's size.
std::optional<VideoStreamSummary> WalkVideoFile(FileReader& file,
                                                ProgressObserver* progress = nullptr,
                                                std::size_t step = kDefaultWalkBlockSize);
// The same walk over any source of bytes; `progress` is told at steps of at least `step` bytes of
// `total` (0 when not known).
std::optional<VideoStreamSummary> WalkVideoStream(ByteSource& source,
                                                  ProgressObserver* progress = nullptr,
                                                  std::uint64_t total = 0,
                                                  std::size_t step = kDefaultWalkBlockSize);

// The same walk in two halves, on two threads: `first` is read from its start up to the pack at
// `meet`, `second` (the same bytes) from that pack on, and the two counts are joined, a start code
// whose bytes lie on both sides of `meet` included. When the walk of the first half does not come
// to `meet` (no pack it reads starts there), it reads on to the end alone. Either way the summary
// is the one the walk over `first` alone gives. `progress` is told the first half's bytes behind,
// of `meet` - 1. `joined`, when given, tells whether the halves' counts were joined.
std::optional<VideoStreamSummary> WalkVideoStreamInHalves(ByteSource& first, ByteSource& second,
                                                          std::int64_t meet,
                                                          ProgressObserver* progress = nullptr,
                                                          std::size_t step = kDefaultWalkBlockSize,
                                                          bool* joined = nullptr);

// Files from this size on are walked in halves on two threads where the processor has two.
inline constexpr std::int64_t kWalkInHalvesFrom = std::int64_t{32} << 20;

// Hands a count made by another pass over the whole of a file (`stamp` taken while it was open)
// to the next WalkVideoStream of that file, which takes it instead of reading the file again when
// the file is still the same (same file, size and change times); any other walk drops it. The
// scanner counts the pictures in its own pass and the media service's open that follows it needs
// the same count.
void HandOverWalk(const FileStamp& stamp, const VideoStreamSummary& summary);

}  // namespace tolvane
