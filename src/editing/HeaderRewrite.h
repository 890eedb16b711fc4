// Writing the edit fields' values into the open MPEG file in place, with the recovery file, and
// putting the saved bytes back. These operations tell nobody anything: they return what happened,
// and the caller words it.
#pragma once

#include <string>

#include "analysis/MpegInfo.h"
#include "editing/EditFields.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane {

struct RewriteRequest {
    std::string mpegPath;      // MpegFileName
    std::string recoveryPath;  // RecoveryFilePath
    FieldValues fields;        // the nine fields as they stand
    bool writeRecoveryFile = true;
    bool playbackWindowShown = false;
    // When the recovery file cannot be written, leave the stream alone (the command line) rather
    // than go on without it (the window).
    bool requireRecoveryFile = false;
    PositionedWriter* writer = nullptr;  // the system's write when null
};

enum class RecoveryFileResult {
    NotAsked,  // the option was off, or the rewrite was refused before
    Written,   // written and flushed to disk before the stream was touched
    Failed,    // could not be written; an earlier recovery file is as it was
};

enum class RewriteFailure {
    None,
    BadValues,       // a text box holds no number, a list has no selection, or a value does not
                     // fit its bits
    CannotWrite,     // the file cannot be opened for writing, or a header position lies outside it
    NoRecoveryFile,  // the recovery file could not be written and was required
    NoHeaders,       // (batch) the file cannot be read, is not an MPEG-1 program stream, or its
                     // start holds no sequence header or no audio frame header
    WriteFailed,     // the in-place write failed (see `stream` for what is on disk)
};

struct RewriteOutcome {
    InPlaceResult stream = InPlaceResult::NotWritten;
    RecoveryFileResult recovery = RecoveryFileResult::NotAsked;
    RewriteFailure failure = RewriteFailure::None;

    explicit operator bool() const { return stream == InPlaceResult::Written; }
};

// Writes the ten header bytes computed from the fields at the positions of `current` (the shown
// file's record). The recovery file (when asked for) is written and flushed to disk first, from
// `current`'s stored bytes. Every byte and both positions are computed and checked, and the MPEG
// file is opened for writing, before the recovery file or the MPEG file is touched: a rewrite that
// cannot be made changes no file.
RewriteOutcome RewriteHeaderBytes(const RewriteRequest& request, const MpegInfo& current);

struct RestoreRequest {
    std::string mpegPath;
    std::string recoveryPath;
    bool playbackWindowShown = false;
    PositionedWriter* writer = nullptr;  // the system's write when null
};

struct RestoreOutcome {
    RecoveryReadStatus recovery = RecoveryReadStatus::MissingOrTruncated;
    InPlaceResult stream = InPlaceResult::NotWritten;

    explicit operator bool() const { return stream == InPlaceResult::Written; }
};

// Reads the recovery file into `current`'s two positions and two byte groups and writes the saved
// bytes back into the MPEG file, all or nothing: positions that do not lie inside the file (an
// audio position of 0 included) write nothing.
RestoreOutcome RestoreHeaderBytes(const RestoreRequest& request, MpegInfo& current);

}  // namespace tolvane
