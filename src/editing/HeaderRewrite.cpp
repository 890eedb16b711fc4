/*
 * Rewrites and restores the stored header bytes of an MPEG file in place. RewriteHeaderBytes first
 * computes the bytes from the fields. It then opens and locks the file through InPlaceFile and has
 * PlanRewrite collect the patches and checks, including the repeats of the first sequence header.
 * The recovery file is written from inside the write's before-first-write callback, and
 * KeepOrWithdrawRecoveryFile runs afterwards. RestoreHeaderBytes locks the file, reads the
 * recovery file into the record and writes the saved bytes back under matching checks. Two mapping
 * functions turn the in-place write's failure into each outcome's own enum.
 */
#include "editing/HeaderRewrite.h"

#include <cerrno>
#include <cstring>

#include "editing/HeaderBytes.h"
#include "editing/RecoveryFile.h"
#include "editing/SameFileCheck.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Refused comes only from the before-first-write callback returning false. In a rewrite, that
// means a required recovery file could not be written. Opening, non-regular-file and position
// failures are all reported as CannotWrite.
RewriteFailure RewriteFailureOf(InPlaceFailure failure) {
    switch (failure) {
        case InPlaceFailure::None:
            return RewriteFailure::None;
        case InPlaceFailure::CannotOpen:
        case InPlaceFailure::NotRegularFile:
        case InPlaceFailure::OutsideFile:
            return RewriteFailure::CannotWrite;
        case InPlaceFailure::Busy:
            return RewriteFailure::Busy;
        case InPlaceFailure::NotTheSameFile:
            return RewriteFailure::FileChanged;
        case InPlaceFailure::Refused:
            return RewriteFailure::NoRecoveryFile;
        case InPlaceFailure::WriteFailed:
            return RewriteFailure::WriteFailed;
    }
    // Reached only for a value outside the enumerators, which counts as a failed write.
    return RewriteFailure::WriteFailed;
}

// Unlike a rewrite, a restore reports a non-regular file on its own and folds Refused into
// CannotWrite.
RestoreFailure RestoreFailureOf(InPlaceFailure failure) {
    switch (failure) {
        case InPlaceFailure::None:
            return RestoreFailure::None;
        case InPlaceFailure::NotRegularFile:
            return RestoreFailure::NotRegularFile;
        case InPlaceFailure::CannotOpen:
        case InPlaceFailure::OutsideFile:
        case InPlaceFailure::Refused:
            return RestoreFailure::CannotWrite;
        case InPlaceFailure::Busy:
            return RestoreFailure::Busy;
        case InPlaceFailure::NotTheSameFile:
            return RestoreFailure::NotThisFile;
        case InPlaceFailure::WriteFailed:
            return RestoreFailure::WriteFailed;
    }
    return RestoreFailure::WriteFailed;
}

}  // namespace

RewriteOutcome RewriteHeaderBytes(const RewriteRequest& request, const MpegInfo& info) {
    RewriteOutcome out;
    // Index 7 is sequence byte 8, and audio indices 0 and 1 are audio bytes 3 and 4. The bytes are
    // computed before the file is opened, so bad field values never touch any file.
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    if (!bytes) {
        out.failure = RewriteFailure::BadValues;
        return out;
    }
    FileIo& io = request.io ? *request.io : SystemFileIo();
    // The record holds the bytes as currently stored, which are what the recovery file saves.
    const RecoveryRecord record{info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                info.AudioHeaderPos, info.AudioHeaderBytes};
    // Opening and locking happen here. A failure is kept inside the object, and the Write call
    // below refuses with it.
    InPlaceFile file(request.mpegPath, io);
    const auto plan =
        PlanRewrite(file, info.SequenceHeaderPos, info.SequenceHeaderBytes, bytes->sequence,
                    info.AudioHeaderPos, info.AudioHeaderBytes, bytes->audio, out);
    // PlanRewrite has already put the failure and its reason into out.
    if (!plan) return out;
    RecoveryFileWriter recovery(request.recoveryPath, io);
    // All checks pass and every old byte is read before this callback runs. If it returns false,
    // nothing is written and the result is NoRecoveryFile.
    const InPlaceOutcome written = file.Write(plan->patches, plan->expected, [&] {
        return WriteRecoveryFileFor(file, request.mpegPath, record, plan->saved, recovery, out,
                                    request.writeRecoveryFile, request.requireRecoveryFile);
    });
    out.stream = written.result;
    out.failure = RewriteFailureOf(written.failure);
    out.reason = written.reason;
    // This has to come after the write, because withdrawal depends on what the write left on disk.
    KeepOrWithdrawRecoveryFile(recovery, out);
    return out;
}

std::optional<RewritePlan> PlanRewrite(const InPlaceFile& file, std::int64_t sequencePos,
                                       const std::array<std::uint8_t, 8>& oldSequence,
                                       const std::array<std::uint8_t, 8>& newSequence,
                                       std::int64_t audioPos,
                                       const std::array<std::uint8_t, 2>& oldAudio,
                                       const std::array<std::uint8_t, 2>& newAudio,
                                       RewriteOutcome& out) {
    RewritePlan plan;
    // A file that could not be opened or locked has no headers to read: its write refuses it.
    if (file.Failure() == InPlaceFailure::None) {
        std::string reason;
        // The repeats are read through the locked descriptor, so no other writer can change them
        // between this read and the write.
        auto repeats = FindSequenceRepeats(file.fd(), sequencePos, oldSequence, &reason);
        if (!repeats) {
            out.failure = RewriteFailure::CannotWrite;
            out.reason = reason;
            return std::nullopt;
        }
        plan.repeats = std::move(*repeats);
        out.sequenceHeaders = CountsOf(plan.repeats);
    }
    // Positions are 1-based: the write treats position p as byte offset p - 1. When the file
    // failed to open, there are no repeats and just these two patches, and the write refuses
    // anyway.
    plan.patches = {BytePatch{sequencePos, newSequence}, BytePatch{audioPos, newAudio}};
    plan.expected = RewriteExpectations(sequencePos, oldSequence, audioPos, oldAudio);
    for (const std::int64_t position : plan.repeats.positions)
        plan.patches.push_back({position, newSequence});
    for (ExpectedBits& e : RepeatExpectations(plan.repeats, oldSequence))
        plan.expected.push_back(std::move(e));
    // The old bytes of the repeats are kept so that a restore can put every repeat back.
    plan.saved = RepeatsSaved(plan.repeats, oldSequence);
    return plan;
}

RestoreOutcome RestoreHeaderBytes(const RestoreRequest& request, MpegInfo& info) {
    RestoreOutcome out;
    FileIo& io = request.io ? *request.io : SystemFileIo();
    // The lock is taken first, so that the recovery file is read while no rewrite of this file
    // can replace it.
    InPlaceFile file(request.mpegPath, io);
    // The recovery file is read by path, not through the FileIo that the stream uses.
    const RecoveryReadResult read = ReadRecoveryFile(request.recoveryPath);
    out.recovery = read.status;
    if (read.status != RecoveryReadStatus::Ok) {
        out.failure = RestoreFailure::BadRecoveryFile;
        return out;
    }
    // The caller's record is replaced before any further check. It therefore holds the recovery
    // file's values even when the restore fails below.
    info.SequenceHeaderPos = read.record.sequenceHeaderPos;
    info.SequenceHeaderBytes = read.record.sequenceHeaderBytes;
    info.AudioHeaderPos = read.record.audioHeaderPos;
    info.AudioHeaderBytes = read.record.audioHeaderBytes;

    // This check runs only when the recovery file has a trailer and the stream opened cleanly. A
    // failed open is left for the write to refuse.
    if (read.trailer && file.Failure() == InPlaceFailure::None &&
        !TrailerNamesStream(*read.trailer, file.fd(), request.mpegPath, read.record)) {
        out.failure = RestoreFailure::OtherStream;
        out.recoveryStream = read.trailer->streamName;
        return out;
    }
    std::vector<BytePatch> patches{BytePatch{info.SequenceHeaderPos, info.SequenceHeaderBytes},
                                   BytePatch{info.AudioHeaderPos, info.AudioHeaderBytes}};
    if (read.trailer)
        for (const SavedBytes& place : read.trailer->furtherPlaces)
            patches.push_back({place.position, place.bytes});
    auto expected = RestoreExpectations(info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                        info.AudioHeaderPos, info.AudioHeaderBytes);
    // A further place of eight bytes is a repeat of the sequence header: its start code must
    // still stand before it.
    if (read.trailer)
        for (const SavedBytes& place : read.trailer->furtherPlaces)
            if (place.bytes.size() == 8)
                expected.push_back(
                    {place.position - static_cast<std::int64_t>(syntax::kStartCodeBytes),
                     {0x00, 0x00, 0x01, syntax::kSequenceHeaderCode},
                     {}});
    // No callback is passed. Each eight-byte place gets an extra check of the four start code
    // bytes just before it, so a place at 1001 expects them at 997 to 1000, compared whole (an
    // empty mask means 0xFF).
    const InPlaceOutcome written = file.Write(patches, expected);
    out.stream = written.result;
    out.failure = RestoreFailureOf(written.failure);
    out.reason = written.reason;
    return out;
}

// When not asked, this returns true and out.recovery stays NotAsked. A recovery file that fails
// but is not required also returns true, so the stream is still written and out.recovery reads
// Failed.
bool WriteRecoveryFileFor(const InPlaceFile& stream, const std::string& streamPath,
                          const RecoveryRecord& record, std::vector<SavedBytes> furtherPlaces,
                          RecoveryFileWriter& recovery, RewriteOutcome& out, bool asked,
                          bool required) {
    if (!asked) return true;
    const auto trailer =
        TrailerForStream(stream.fd(), streamPath, record, std::move(furtherPlaces));
    const bool written = trailer && recovery.Write(record, *trailer, stream.Identity());
    out.recovery = written ? RecoveryFileResult::Written : RecoveryFileResult::Failed;
    // errno is read right after TrailerForStream has failed, before any other call can change it.
    out.recoveryReason = !trailer ? std::strerror(errno) : written ? "" : recovery.Reason();
    return written || !required;
}

// A recovery file is withdrawn only if it was written, the put-back left the stream NotWritten,
// and the earlier file could be restored. A Damaged stream keeps the new file, since that file
// holds the stored bytes.
void KeepOrWithdrawRecoveryFile(RecoveryFileWriter& recovery, RewriteOutcome& out) {
    if (out.recovery == RecoveryFileResult::Written && out.stream == InPlaceResult::NotWritten &&
        recovery.PutBackEarlier())
        out.recovery = RecoveryFileResult::Withdrawn;
}

}  // namespace tolvane
