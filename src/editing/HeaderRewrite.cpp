#include "editing/HeaderRewrite.h"

#include "editing/HeaderBytes.h"
#include "editing/RecoveryFile.h"
#include "editing/SameFileCheck.h"

namespace tolvane {
namespace {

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
    return RewriteFailure::WriteFailed;
}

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
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    if (!bytes) {
        out.failure = RewriteFailure::BadValues;
        return out;
    }
    FileIo& io = request.io ? *request.io : SystemFileIo();
    const std::array<BytePatch, 2> patches{BytePatch{info.SequenceHeaderPos, bytes->sequence},
                                           BytePatch{info.AudioHeaderPos, bytes->audio}};
    const auto expected = RewriteExpectations(info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                              info.AudioHeaderPos, info.AudioHeaderBytes);
    // The recovery file is written once the stream is locked and checked, right before its
    // first byte changes.
    auto writeRecoveryFile = [&] {
        if (!request.writeRecoveryFile) return true;
        const RecoveryRecord record{info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                    info.AudioHeaderPos, info.AudioHeaderBytes};
        const FileWriteResult written = WriteRecoveryFile(request.recoveryPath, record, io);
        out.recovery = written ? RecoveryFileResult::Written : RecoveryFileResult::Failed;
        out.recoveryReason = written.reason;
        return written || !request.requireRecoveryFile;
    };
    const InPlaceOutcome written =
        WriteBytesInPlace(request.mpegPath, patches, expected, io, writeRecoveryFile);
    out.stream = written.result;
    out.failure = RewriteFailureOf(written.failure);
    out.reason = written.reason;
    return out;
}

RestoreOutcome RestoreHeaderBytes(const RestoreRequest& request, MpegInfo& info) {
    RestoreOutcome out;
    FileIo& io = request.io ? *request.io : SystemFileIo();
    // The lock is taken first, so that the recovery file is read while no rewrite of this file
    // can replace it.
    InPlaceFile file(request.mpegPath, io);
    const RecoveryReadResult read = ReadRecoveryFile(request.recoveryPath);
    out.recovery = read.status;
    if (read.status != RecoveryReadStatus::Ok) {
        out.failure = RestoreFailure::BadRecoveryFile;
        return out;
    }
    info.SequenceHeaderPos = read.record.sequenceHeaderPos;
    info.SequenceHeaderBytes = read.record.sequenceHeaderBytes;
    info.AudioHeaderPos = read.record.audioHeaderPos;
    info.AudioHeaderBytes = read.record.audioHeaderBytes;

    const std::array<BytePatch, 2> patches{
        BytePatch{info.SequenceHeaderPos, info.SequenceHeaderBytes},
        BytePatch{info.AudioHeaderPos, info.AudioHeaderBytes}};
    const auto expected = RestoreExpectations(info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                              info.AudioHeaderPos, info.AudioHeaderBytes);
    const InPlaceOutcome written = file.Write(patches, expected);
    out.stream = written.result;
    out.failure = RestoreFailureOf(written.failure);
    out.reason = written.reason;
    return out;
}

}  // namespace tolvane
