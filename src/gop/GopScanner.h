// The GOP scan: one pass over a byte range of a file that reports, in file order, every sequence
// header, sequence display extension, GOP header and picture header of its video, and keeps what
// the report's summary needs (the last sequence header, the first audio frame header, the
// counts).
//
// The video is read as a decoder reads it (ReadStreams): in a program stream only the payload of
// the video packets of stream E0, so start codes split by a pack or packet header are found, and
// start codes in audio, padding or other streams' data are not; each header's fields are the
// payload bytes behind its start code, wherever packet headers lie between them. A file that does
// not begin with a pack start code is read as a bare video stream. Every header is reported at the
// 1-based file position of the first byte of its start code; those that begin in the last 100
// bytes of the range are not reported, as before. A range that starts inside a pack is read from
// that pack's start, and headers before the range's first position are not reported.
//
// Progress and stop requests come at the points where the range read in windows of 3,000,000
// bytes overlapping by 100 bytes would read its next window: before the first header of each
// window's part of the range (and for the windows after the last header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "disc/TrackStream.h"
#include "syntax/GopHeader.h"
#include "syntax/PictureHeader.h"
#include "syntax/SequenceDisplayExtension.h"
#include "syntax/SequenceHeader.h"

namespace tolvane {

inline constexpr std::size_t kGopWindowBytes = 3'000'000;
inline constexpr std::size_t kGopWindowOverlap = 100;
// The smallest window a scan accepts (tests and fuzzing use small ones to reach the boundaries).
inline constexpr std::size_t kGopMinimumWindowBytes = kGopWindowOverlap + 16;

// A range of 1-based byte positions, first to last; empty when last < first.
struct GopRange {
    std::int64_t first = 1;
    std::int64_t last = 0;
    std::int64_t Length() const { return last - first + 1; }
};

// The range of a file of `fileLength` bytes between two percentages: each end is percent / 100 ×
// length rounded half to even, and a start at 0 becomes position 1. So 0 to 100 is the whole
// file, 50 to 100 of 1,000 bytes begins at position 500, and an end at or below the start gives
// a range of at most one byte.
GopRange GopRangeOf(std::int64_t fileLength, double startPercent, double endPercent);

// The range the user chose for the GOP analysis, in percent of the file length.
struct GopPercentRange {
    double StartPercent = 0;
    double EndPercent = 100;
};

// The first audio frame header of the first audio stream (C0) in the range.
struct GopAudioHeader {
    int layerCode = 0;  // 3 Layer I, 2 Layer II, 1 Layer III, 0 reserved
    int bitRateIndex = 0;
    int samplingRateIndex = 0;
    int mode = 0;
};

// What the scan knows at a moment; at the end of a scan, what the summary is made of.
struct GopScanState {
    bool mpeg2 = false;                      // an extension start code was met
    int aspectTableOffset = 0;               // kMpeg2AspectTableOffset once an extension was met
    syntax::SequenceHeaderBytes sequence{};  // the last sequence header, zeros before one
    syntax::SequenceDisplayExtensionBytes displayBytes{};  // the last display extension, likewise
    double frameRate = 0;    // for time codes; 0 until a sequence header with a rate
    bool dropFrame = false;  // of the most recent GOP header
    std::int32_t gopNumber = -1;
    std::int32_t gopHeaderCount = 0;
    std::int32_t sequenceHeaderCount = 0;
    std::int32_t picturesSinceHeader =
        0;  // I, P, B and D pictures since the last GOP or sequence header
    std::int32_t maxPictureCount = 0;  // the most of them before one such header
    std::optional<GopAudioHeader> audio;

    const char* StreamTypeText() const { return mpeg2 ? "MPEG-2" : "MPEG-1"; }
    // True when the last display extension holds sizes (its bytes 4 to 7 are not all zero).
    bool HasDisplaySize() const;
    // The display size of the last display extension.
    syntax::SequenceDisplayExtension Display() const;
};

// The headers as the scan meets them; `position` is the 1-based file position of the start code.
struct GopSequenceHeaderEvent {
    std::int64_t position = 0;
    bool mpeg2 = false;   // the stream type at that moment
    int aspectIndex = 0;  // aspect table offset + code
    syntax::SequenceHeader header;
};
struct GopDisplayExtensionEvent {
    std::int64_t position = 0;
    syntax::SequenceDisplayExtension extension;
};
struct GopHeaderEvent {
    std::int64_t position = 0;
    std::int32_t number = 0;  // 0 for the first GOP header of the range
    syntax::GopHeader header;
    double frameRate = 0;  // the rate its time code is read at
};

class GopScanListener {
  public:
    virtual ~GopScanListener() = default;
    // `size`: the picture's coded bytes, from its start code to the next picture, GOP, sequence
    // header or sequence end start code of the video (or the end of the video).
    virtual void Picture(std::int64_t position, const syntax::PictureHeader& header,
                         std::int64_t size) = 0;
    virtual void SequenceHeader(const GopSequenceHeaderEvent& event) = 0;
    // Only display extensions that hold sizes.
    virtual void DisplayExtension(const GopDisplayExtensionEvent& event) = 0;
    virtual void GopHeader(const GopHeaderEvent& event) = 0;
};

// The points at which the scan lets its caller run (and stop it).
class GopScanObserver {
  public:
    virtual ~GopScanObserver() = default;
    // Before each window is read; false stops the scan there.
    virtual bool BeforeWindow() = 0;
    // After a window was read: the part of the range done, for the progress line. A full window k
    // (from 0) shows (k + 1) × step / length, the last one k × step / length, where the step is
    // the window size less the overlap; a range within one window stays at 0.
    virtual void WindowRead(double fraction) = 0;
    // After each GOP header has been told to the listener; false stops the scan there (the GOP
    // header is counted).
    virtual bool AfterGopHeader() = 0;
};

// An observer that never stops and shows nothing.
class RunToEnd : public GopScanObserver {
  public:
    bool BeforeWindow() override { return true; }
    void WindowRead(double) override {}
    bool AfterGopHeader() override { return true; }
};

enum class GopScanEnd {
    Completed,   // the whole range was scanned
    Unreadable,  // the file cannot be opened or is not a regular file; nothing was scanned
    Stopped,     // the observer asked to stop
    ReadFailed,  // a window could not be read (the file shrank, an I/O error)
};

struct GopScanResult {
    GopScanEnd end = GopScanEnd::Completed;
    GopScanState state;
    std::string reason;  // the system's text for a read failure
    GopRange range;      // what was to be scanned
};

// Scans `range` of the file open on `fd` (positions count from the start of the file). A read
// that fails, or a file that ends before the range does, ends the scan with ReadFailed and the
// state of what came before. `windowBytes` is for tests (at least kGopMinimumWindowBytes): the
// size of the progress windows and of the read buffer.
GopScanResult ScanGops(int fd, const GopRange& range, GopScanListener& listener,
                       GopScanObserver& observer, std::size_t windowBytes = kGopWindowBytes);

// Opens `path` for reading (only a regular file; a FIFO or a device is refused at once, never
// waited on), takes the range between the two percentages of its length (GopRangeOf) and scans
// it. The file is closed on every path.
GopScanResult ScanGopFile(const std::string& path, double startPercent, double endPercent,
                          GopScanListener& listener, GopScanObserver& observer,
                          std::size_t windowBytes = kGopWindowBytes);

// The same over a Video-CD track read in place: positions and percentages are those of the
// stream its conversion writes (the whole track is searched for its packs first, for its length).
GopScanResult ScanGops(TrackStream& track, const GopRange& range, GopScanListener& listener,
                       GopScanObserver& observer, std::size_t windowBytes = kGopWindowBytes);
GopScanResult ScanGopTrack(TrackStream& track, double startPercent, double endPercent,
                           GopScanListener& listener, GopScanObserver& observer,
                           std::size_t windowBytes = kGopWindowBytes);

}  // namespace tolvane
