// The stream scanner: reads one MPEG-1 program stream file into an MpegInfo record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/MpegInfo.h"
#include "common/FileReader.h"
#include "demux/VideoStreamWalk.h"
#include "disc/TrackStream.h"
#include "media/MediaCommands.h"

namespace tolvane {

enum class ScanResult {
    Scanned,     // the record is filled as far as the file allowed
    Unreadable,  // the file could not be opened or read: "ファイル名が不正です。"
};

struct ScanOutcome {
    ScanResult result = ScanResult::Unreadable;
    MpegInfo info;
    std::string reason;             // the system's error text when unreadable
    bool frameCountFailed = false;  // the media service could not open the file
};

// Reads `path` in one pass through the program-stream reader (first sequence header, comment,
// first audio frame header, and the pictures of the whole video stream), then the pack walk; then
// asks the media layer, under the alias "mpeg", for the play time and the frame count. The
// pass's picture count is handed over to the media service's open of the same file, which then
// does not read the file again. A failing media open sets frameCountFailed and leaves FrameCount
// and PlayTimeMs 0.
//
// What is read from the video payload (the bytes of other streams and of pack and packet headers
// never count):
// - the first sequence header. Its values are read from its 8 bytes wherever they stand; when a
//   pack or packet header lies between its start code and its last byte, its bytes cannot be
//   rewritten as one piece and SequenceHeaderPos is 0, which every rewrite refuses;
// - the comment: user data whose start code stands 136, 92, 82 or 72 payload bytes behind the
//   first of those 8 bytes (the first of these places with one decides), up to the next start code
//   prefix, at most kLongestComment bytes; a longer text, or one that the end of the file cuts,
//   is not taken.
//
// What a file without the usual Video-CD layout gives:
// - every search stops at the end of the file; what was never found stays 0 or empty;
// - a pack whose start was found but whose end was never seen (the last pack of the file) ends at
//   the end of the file + 1, so its size is its real length;
// - a pack size above 32767 is reported as 32767 rather than wrapping to a negative number;
// - positions beyond the record's 32-bit range (files over 2 GiB) are stored as 0 (not found), so
//   nothing is ever written at a wrong place.
ScanOutcome ScanStream(const std::string& path, MediaCommands& media);

// The longest comment taken: the comment box's length prefix (two characters within the first 21)
// counts up to 65,535 characters behind it, and a Shift_JIS character takes up to two bytes.
inline constexpr std::int64_t kLongestComment = 2 * (21 + 65'535);

// The reading alone, without the media queries: used by ScanStream and by tests. Nothing when the
// file cannot be opened or read. `bufferSize` is the read window (tests use small ones to put
// start codes on its boundaries). With `countPictures` the pass reads the whole video stream and
// counts its pictures; without, it stops once the headers and the comment are known.
struct ScanFileResult {
    bool readable = false;
    MpegInfo info;
    std::string reason;
    std::optional<VideoStreamSummary> pictures;  // with countPictures
    FileStamp stamp;                             // the file as it was read
};
ScanFileResult ScanStreamFile(const std::string& path,
                              std::size_t bufferSize = FileReader::kDefaultBufferSize,
                              bool countPictures = false);
// The same over an open file (`path` only names it in the record).
ScanFileResult ScanStreamFile(FileReader& file, const std::string& path,
                              bool countPictures = false);
// The same over a Video-CD track read in place (positions are those of its converted stream).
ScanFileResult ScanStreamFile(TrackStream& track, const std::string& path,
                              bool countPictures = false);

}  // namespace tolvane
