#include "editing/HeaderRewrite.h"

#include "editing/HeaderBytes.h"
#include "editing/RecoveryFile.h"

namespace tolvane {

RewriteOutcome RewriteHeaderBytes(const RewriteRequest& request, const MpegInfo& info) {
    RewriteOutcome out;
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    if (!bytes) {
        out.failure = RewriteFailure::BadValues;
        return out;
    }
    const std::array<BytePatch, 2> patches{BytePatch{info.SequenceHeaderPos, bytes->sequence},
                                           BytePatch{info.AudioHeaderPos, bytes->audio}};
    if (!CanWriteBytesInPlace(request.mpegPath, patches)) {
        out.failure = RewriteFailure::CannotWrite;
        return out;
    }

    if (request.writeRecoveryFile) {
        const RecoveryRecord record{info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                    info.AudioHeaderPos, info.AudioHeaderBytes};
        out.recovery = WriteRecoveryFile(request.recoveryPath, record) ? RecoveryFileResult::Written
                                                                       : RecoveryFileResult::Failed;
        if (out.recovery == RecoveryFileResult::Failed && request.requireRecoveryFile) {
            out.failure = RewriteFailure::NoRecoveryFile;
            return out;
        }
    }

    out.stream = WriteBytesInPlace(request.mpegPath, patches,
                                   request.writer ? *request.writer : SystemWriter());
    if (out.stream != InPlaceResult::Written) out.failure = RewriteFailure::WriteFailed;
    return out;
}

RestoreOutcome RestoreHeaderBytes(const RestoreRequest& request, MpegInfo& info) {
    RestoreOutcome out;
    const RecoveryReadResult read = ReadRecoveryFile(request.recoveryPath);
    out.recovery = read.status;
    if (read.status != RecoveryReadStatus::Ok) return out;
    info.SequenceHeaderPos = read.record.sequenceHeaderPos;
    info.SequenceHeaderBytes = read.record.sequenceHeaderBytes;
    info.AudioHeaderPos = read.record.audioHeaderPos;
    info.AudioHeaderBytes = read.record.audioHeaderBytes;

    const std::array<BytePatch, 2> patches{
        BytePatch{info.SequenceHeaderPos, info.SequenceHeaderBytes},
        BytePatch{info.AudioHeaderPos, info.AudioHeaderBytes}};
    out.stream = WriteBytesInPlace(request.mpegPath, patches,
                                   request.writer ? *request.writer : SystemWriter());
    return out;
}

}  // namespace tolvane
