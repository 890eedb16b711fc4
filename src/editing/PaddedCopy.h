// The copy of a Video-CD stream with an audio padding pack added: the first pack (the video
// padding pack) stands twice, the second copy marked as the audio padding pack, and the edit
// fields' header values are written at the shifted header positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/MpegInfo.h"
#include "common/FileIo.h"
#include "common/Progress.h"
#include "editing/EditFields.h"
#include "editing/SequenceRepeats.h"

namespace tolvane {

// A final ".MPG" (any case) becomes "_Tolv.MPG"; any other path gets "_Tolv.MPG" appended.
std::string PaddedCopyPath(std::string_view sourcePath);

// The copy moves the source in blocks of at most this many bytes.
inline constexpr std::size_t kCopyBlockBytes = 5'000'000;

struct PaddedCopyRequest {
    std::string sourcePath;
    std::string outputPath;
    MpegInfo info;       // VideoPaddingPackSize, the two header positions and stored bytes
    FieldValues fields;  // the values to write
    // Called with the size of each block as it is copied (tests watch the block sizes).
    std::function<void(std::size_t)> onBlock;
    // Told the bytes copied after each block; may stop the copy, which then fails.
    ProgressObserver* progress = nullptr;
    FileIo* io = nullptr;  // the system's calls when null
};

enum class PaddedCopyFailure {
    None,
    CannotReadSource,   // missing, unreadable, or not a regular file (`reason`)
    CannotMake,         // no video padding pack, a header position outside the source, or a field
                        // value that does not fit its bits
    SourceChanged,      // the start codes no longer stand before the two header positions
    Busy,               // a writer kept the source locked
    OutputIsSource,     // the output name leads to the source itself (a link, the same path)
    OutputNotRegular,   // a FIFO, device, socket or folder stands under the output's name
    OutputLinkRefused,  // the output's name is a symbolic link that is not followed (`reason`):
                        // it leads to no file, or it is another user's in a sticky shared folder
    Stopped,            // the progress observer stopped the copy
    WriteFailed,        // creating, writing, flushing or renaming the output failed (`reason`)
};

struct PaddedCopyOutcome {
    PaddedCopyFailure failure = PaddedCopyFailure::None;
    std::string reason;  // the system's text, when it gave one
    // The copy's sequence headers that got the new bytes (the first and its repeats) and those
    // left as the source has them.
    SequenceHeaderCounts sequenceHeaders;
    explicit operator bool() const { return failure == PaddedCopyFailure::None; }
};

// Checks everything first (a regular source holding the start codes where `info` has them, a
// video padding pack, header positions inside the source, field values that fit their bits, an
// output that is not the source; the repeats of the first sequence header, read from the source
// in one pass), then copies under a temporary name in the output's folder: the
// first S bytes, the whole source, byte S + 26 set to C0, the ten header bytes at their positions
// + S and the new sequence header bytes at every repeat's position + S; flushes it and renames it
// over the output. The source is only read, under a shared lock that keeps the program's in-place
// writers out while it is copied. On any failure no file is left under the output's name but an
// earlier one, untouched. A new output gets the source's permission bits (less the umask); a
// replaced one keeps its own.
PaddedCopyOutcome WritePaddedCopy(const PaddedCopyRequest& request);

}  // namespace tolvane
