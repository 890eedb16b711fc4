// Writing the edit fields' values into the open MPEG file in place, with the recovery file, and
// putting the saved bytes back. These operations tell nobody anything: they return what happened,
// and the caller words it.
#pragma once

#include <string>

#include "analysis/MpegInfo.h"
#include "common/FileIo.h"
#include "editing/EditFields.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"
#include "editing/SequenceRepeats.h"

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
    FileIo* io = nullptr;  // the system's calls when null
};

enum class RecoveryFileResult {
    NotAsked,   // the option was off, or the rewrite was refused before
    Written,    // written and flushed to disk before the stream was touched
    Failed,     // could not be written; an earlier recovery file is as it was
    Withdrawn,  // written, but the stream's write failed and left it as it was, so the earlier
                // recovery file was put back under its name
};

enum class RewriteFailure {
    None,
    BadValues,       // a text box holds no number, a list has no selection, or a value does not
                     // fit its bits
    CannotWrite,     // the file cannot be opened for writing, is not a regular file, or a header
                     // position lies outside it
    Busy,            // another writer kept the file locked
    FileChanged,     // the file no longer holds the start codes and bytes that were read from it
                     // (replaced or changed since): nothing was written, the recovery file neither
    NoRecoveryFile,  // the recovery file could not be written and was required
    NoHeaders,       // (batch) the file cannot be read, is not an MPEG-1 program stream, or its
                     // start holds no sequence header or no audio frame header
    WriteFailed,     // the in-place write failed (see `stream` for what is on disk)
};

struct RewriteOutcome {
    InPlaceResult stream = InPlaceResult::NotWritten;
    RecoveryFileResult recovery = RecoveryFileResult::NotAsked;
    RewriteFailure failure = RewriteFailure::None;
    std::string reason;          // the system's text for the stream's failure, when it gave one
    std::string recoveryReason;  // the same for the recovery file
    // The sequence headers the new bytes went to (the first and its repeats) and those left as
    // they were; both 0 until the stream's headers were read.
    SequenceHeaderCounts sequenceHeaders;

    explicit operator bool() const { return stream == InPlaceResult::Written; }
};

// Writes the ten header bytes computed from the fields at the positions of `current` (the shown
// file's record), all or nothing. Every byte is computed first; then the MPEG file is opened and
// locked against other writers, and checked to be still the file `current` was read from (the
// start codes before both positions, the ten bytes as stored); the stream is read once for the
// repeats of its first sequence header (the same eight bytes), which get the new eight bytes too
// and are checked the same way; only then is the recovery file (when asked for) written from
// `current`'s stored bytes, with the trailer that names the stream and lists the repeats with
// their old bytes, and flushed to disk, and then the stream. A recovery file is not written over
// the stream itself (a name that links to it) nor over another stream's recovery file. A rewrite
// that cannot be made changes no file; a write of the stream that fails and leaves it as it was
// puts the earlier recovery file back.
RewriteOutcome RewriteHeaderBytes(const RewriteRequest& request, const MpegInfo& current);

struct RestoreRequest {
    std::string mpegPath;
    std::string recoveryPath;
    bool playbackWindowShown = false;
    FileIo* io = nullptr;  // the system's calls when null
};

enum class RestoreFailure {
    None,
    BadRecoveryFile,  // see `recovery`
    NotRegularFile,   // the MPEG file is a FIFO, device, socket or folder
    CannotWrite,      // the MPEG file cannot be opened for writing, or a position lies outside it
    Busy,             // another writer kept the file locked
    NotThisFile,      // the file does not hold the start codes and kept bits the saved bytes
                      // belong with: the recovery file is another file's, or the file was replaced
    OtherStream,      // the recovery file's trailer names another stream (`recoveryStream`), or
                      // this one at another size or with other bytes around its headers
    WriteFailed,      // the write failed (see `stream`)
};

struct RestoreOutcome {
    RecoveryReadStatus recovery = RecoveryReadStatus::MissingOrTruncated;
    InPlaceResult stream = InPlaceResult::NotWritten;
    RestoreFailure failure = RestoreFailure::None;
    std::string reason;          // the system's text, when it gave one
    std::string recoveryStream;  // the stream the trailer names (OtherStream)

    explicit operator bool() const { return stream == InPlaceResult::Written; }
};

// Locks the MPEG file against other writers, reads the recovery file into `current`'s two
// positions and two byte groups and writes the saved bytes back into the MPEG file (with the
// further places its trailer lists), all or nothing: a trailer that names another stream,
// positions that do not lie inside the file (an audio position of 0 included), or a file that
// does not hold the start codes before them and the bits a rewrite keeps, write nothing.
RestoreOutcome RestoreHeaderBytes(const RestoreRequest& request, MpegInfo& current);

// The step of a rewrite (the window's or the batch's) right before the stream's first byte
// changes: when `asked`, writes `record` with the trailer naming the stream open and locked as
// `stream` (under `streamPath`) and listing `furtherPlaces` through `recovery`, and tells `out`
// how that went. False (the stream is then left alone) when it failed and was `required`.
bool WriteRecoveryFileFor(const InPlaceFile& stream, const std::string& streamPath,
                          const RecoveryRecord& record, std::vector<SavedBytes> furtherPlaces,
                          RecoveryFileWriter& recovery, RewriteOutcome& out, bool asked,
                          bool required);

// The patches and checks of a rewrite: the first sequence header and the audio header with their
// start codes and bytes as read, then every repeat of the first sequence header with the same new
// bytes, checked the same way.
struct RewritePlan {
    SequenceRepeats repeats;
    std::vector<BytePatch> patches;
    std::vector<ExpectedBits> expected;
    std::vector<SavedBytes> saved;  // the repeats' old bytes, for the recovery trailer
};
// Reads the stream open as `file` once for the repeats of the header at `sequencePos` (whose
// bytes were `oldSequence`); nothing when the read failed (`out` then tells the failure).
// `newSequence` and `newAudio` must outlive the plan.
std::optional<RewritePlan> PlanRewrite(const InPlaceFile& file, std::int64_t sequencePos,
                                       const std::array<std::uint8_t, 8>& oldSequence,
                                       const std::array<std::uint8_t, 8>& newSequence,
                                       std::int64_t audioPos,
                                       const std::array<std::uint8_t, 2>& oldAudio,
                                       const std::array<std::uint8_t, 2>& newAudio,
                                       RewriteOutcome& out);
// The step after the stream's write: a stream left as it was gets its earlier recovery file back.
void KeepOrWithdrawRecoveryFile(RecoveryFileWriter& recovery, RewriteOutcome& out);

}  // namespace tolvane
