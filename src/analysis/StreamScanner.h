// The stream scanner: reads one MPEG-1 program stream file into an MpegInfo record.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/MpegInfo.h"
#include "common/FileReader.h"
#include "media/MediaCommands.h"

namespace tolvane {

enum class ScanResult {
    Scanned,     // the record is filled as far as the file allowed
    Unreadable,  // the file could not be opened or read: "ファイル名が不正です。"
};

struct ScanOutcome {
    ScanResult result = ScanResult::Unreadable;
    MpegInfo info;
    std::string reason;          // the system's error text when unreadable
    bool frameCountFailed = false;  // the media service could not open the file
};

// Reads `path` with start-code searches in a fixed order (sequence header, pack walk, comment),
// then asks the media layer, under the alias "mpeg", for the play time and the frame count. A
// failing media open sets frameCountFailed and leaves FrameCount and PlayTimeMs 0.
//
// What a file without the usual Video-CD layout gives:
// - every search stops at the end of the file; what was never found stays 0 or empty;
// - a pack whose start was found but whose end was never seen (the last pack of the file) ends at
//   the end of the file + 1, so its size is its real length;
// - no sequence header: no comment search (SequenceHeaderPos stays 0, which the rewrite refuses);
// - a pack size above 32767 is reported as 32767 rather than wrapping to a negative number;
// - positions beyond the record's 32-bit range (files over 2 GiB) are stored as 0 (not found), so
//   nothing is ever written at a wrong place.
ScanOutcome ScanStream(const std::string& path, MediaCommands& media);

// The start-code searches alone (sequence header, pack walk, comment), without the media queries: used by ScanStream and
// by tests. Nothing when the file cannot be opened or read. `bufferSize` is the read window (tests
// use small ones to put start codes on its boundaries).
struct ScanFileResult {
    bool readable = false;
    MpegInfo info;
    std::string reason;
};
ScanFileResult ScanStreamFile(const std::string& path,
                              std::size_t bufferSize = FileReader::kDefaultBufferSize);
// The same over an open file (`path` only names it in the record).
ScanFileResult ScanStreamFile(FileReader& file, const std::string& path);

}  // namespace tolvane
