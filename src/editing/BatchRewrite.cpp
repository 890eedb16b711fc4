#include "editing/BatchRewrite.h"

#include <optional>
#include <set>
#include <utility>

#include "common/ByteSource.h"
#include "common/FileReader.h"
#include "common/Files.h"
#include "demux/AudioFrameSearch.h"
#include "demux/SequenceHeaders.h"
#include "editing/HeaderBytes.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"
#include "editing/SameFileCheck.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/PackHeader.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

// A Video-CD stream keeps its system unless the user set the values that would change it: where
// the values to write are the other system's Video-CD frame size, aspect ratio or rate, the
// stream gets its own system's. A header of 352×240 over pictures coded at 352×288 would leave
// every slice below the 240th line outside the picture.
void KeepVideoSystem(HeaderCodes& codes, int ownRate, const BatchOptions& options) {
    namespace vcd = syntax::vcd;
    const vcd::VideoSystem own = vcd::SystemOfFrameRate(ownRate);
    if (!vcd::IsVideoCdFrameRate(own, ownRate)) return;  // not a Video-CD stream
    const vcd::VideoSystem other =
        own == vcd::VideoSystem::Pal ? vcd::VideoSystem::Ntsc : vcd::VideoSystem::Pal;
    const bool rateToOther =
        options.frameRateSet && vcd::IsVideoCdFrameRate(other, codes.frameRate);
    if (options.frameSizeSet || rateToOther) return;
    const vcd::SystemFrameValues mine = vcd::FrameValuesOf(own);
    const vcd::SystemFrameValues theirs = vcd::FrameValuesOf(other);
    if (vcd::IsVideoCdFrameRate(other, codes.frameRate)) codes.frameRate = ownRate;
    if (codes.width == theirs.width && codes.height == theirs.height) {
        codes.width = mine.width;
        codes.height = mine.height;
    }
    if (!options.aspectRatioSet && codes.aspectRatio == theirs.aspectRatioCode)
        codes.aspectRatio = mine.aspectRatioCode;
}

// The header codes of the main window's fields, with the file's own frame rate, VBV size and
// audio mode kept where the options ask (a frame rate or mode that is not a Video-CD one becomes
// the Video-CD value) and the stream's own Video-CD system kept (KeepVideoSystem); none when the
// fields do not give valid codes.
std::optional<HeaderCodes> BatchCodes(const FieldValues& mainFields, const BatchHeaders& headers,
                                      const BatchOptions& options) {
    auto codes = HeaderCodesFromFields(mainFields);
    if (!codes) return std::nullopt;
    const syntax::SequenceHeader ownVideo = syntax::ReadSequenceHeader(headers.sequenceBytes);
    const syntax::AudioHeaderTail ownAudio = syntax::ReadAudioHeaderTail(headers.audioBytes);
    if (options.keepFrameRate) {
        const int own = ownVideo.frameRateCode;
        codes->frameRate = syntax::vcd::IsVideoCdFrameRate(syntax::vcd::SystemOfFrameRate(own), own)
                               ? own
                               : syntax::vcd::kFrameRateCode;
    }
    KeepVideoSystem(*codes, ownVideo.frameRateCode, options);
    if (options.keepVbv) codes->vbvUnits = ownVideo.vbvUnits;
    if (options.keepAudioMode) {
        codes->audioMode = syntax::vcd::IsVideoCdAudioMode(ownAudio.mode)
                               ? ownAudio.mode
                               : static_cast<int>(syntax::vcd::kAudioMode);
    }
    return codes;
}

// The batch's failure for a write in place that did not go through; none when it did.
std::optional<RewriteFailure> WriteFailureOf(InPlaceFailure failure) {
    switch (failure) {
        case InPlaceFailure::None:
            return std::nullopt;
        case InPlaceFailure::Refused:
            return RewriteFailure::NoRecoveryFile;
        case InPlaceFailure::WriteFailed:
            return RewriteFailure::WriteFailed;
        case InPlaceFailure::NotTheSameFile:
            return RewriteFailure::FileChanged;
        default:
            return RewriteFailure::CannotWrite;
    }
}

}  // namespace

std::optional<BatchHeaders> FindBatchHeaders(std::string_view head) {
    BatchHeaders found;
    MemorySource source(head);
    // The first sequence header in the payload of the video stream, as the analysis finds it.
    // One whose bytes are cut by a pack or packet header (or by the end of what was read) cannot
    // be rewritten as one piece: the file is not rewritten.
    const auto sequence = ListSequenceHeaders(source, 1);
    if (sequence.empty() || !sequence.front().Writable()) return std::nullopt;
    found.sequenceHeaderPos = sequence.front().position;
    found.sequenceBytes = sequence.front().bytes;
    // The first audio frame header in the payload of audio stream C0, as the analysis finds it:
    // never a sync inside the audio data or in another stream's bytes.
    const auto audio = FindFirstAudioHeader(source, /*storedBytesTogether=*/true);
    if (!audio) return std::nullopt;
    found.audioHeaderPos = audio->storedPosition;
    found.audioBytes = {audio->bytes[2], audio->bytes[3]};
    return found;
}

BatchFileOutcome RewriteBatchFile(const std::string& path, const FieldValues& mainFields,
                                  const BatchOptions& options, std::string& buffer) {
    BatchFileOutcome out{path, {}, {}};
    RewriteOutcome& r = out.rewrite;
    auto fail = [&](RewriteFailure why) {
        r.failure = why;
        return out;
    };
    FileIo& io = options.io ? *options.io : SystemFileIo();
    // Opened for writing and locked before its start is read, so that no other writer changes it
    // between the search and the write. A file that cannot be read, or is not a regular file,
    // has no headers to find.
    InPlaceFile file(path, io);
    switch (file.Failure()) {
        case InPlaceFailure::None:
            break;
        case InPlaceFailure::Busy:
            r.reason = file.Reason();
            return fail(RewriteFailure::Busy);
        default:
            r.reason = file.Reason();
            return fail(RewriteFailure::NoHeaders);
    }
    {
        FileReader reader(file.fd());
        buffer = reader.Read(1, kBatchReadBytes);
        if (!reader.Ok() || buffer.empty()) return fail(RewriteFailure::NoHeaders);
    }
    if (!std::string_view(buffer).starts_with(syntax::kMpeg1FileStart))
        return fail(RewriteFailure::NoHeaders);
    const auto headers = FindBatchHeaders(buffer);
    if (!headers) return fail(RewriteFailure::NoHeaders);

    const auto codes = BatchCodes(mainFields, *headers, options);
    if (!codes) return fail(RewriteFailure::BadValues);
    const auto& s = headers->sequenceBytes;
    const auto& a = headers->audioBytes;
    const auto bytes = PackHeaderBytes(*codes, s[7], a[0], a[1]);
    if (!bytes) return fail(RewriteFailure::BadValues);
    // The repeats of the first sequence header, from the whole file: they get the same bytes.
    const auto plan = PlanRewrite(file, headers->sequenceHeaderPos, s, bytes->sequence,
                                  headers->audioHeaderPos, a, bytes->audio, r);
    if (!plan) return out;

    // Written right before the file's first byte changes: a file that cannot be rewritten keeps
    // its recovery file as it was.
    if (options.writeRecoveryFile) out.recoveryPath = RecoveryPathFor(path, /*replaceDat=*/false);
    RecoveryFileWriter recovery(out.recoveryPath, io);
    const RecoveryRecord record{static_cast<std::int32_t>(headers->sequenceHeaderPos), s,
                                static_cast<std::int32_t>(headers->audioHeaderPos), a};
    const InPlaceOutcome written = file.Write(plan->patches, plan->expected, [&] {
        return WriteRecoveryFileFor(file, path, record, plan->saved, recovery, r,
                                    options.writeRecoveryFile, options.requireRecoveryFile);
    });
    r.stream = written.result;
    r.reason = written.reason;
    KeepOrWithdrawRecoveryFile(recovery, r);
    if (const auto why = WriteFailureOf(written.failure)) return fail(*why);
    return out;
}

std::vector<BatchFileOutcome> RewriteBatch(const std::vector<std::string>& files,
                                           const std::function<FieldValues()>& fields,
                                           const BatchOptions& options,
                                           ProgressObserver* progress) {
    std::vector<BatchFileOutcome> outcomes;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::string buffer;
    buffer.reserve(kBatchReadBytes);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!GoOn(progress, i, files.size())) break;
        // The same file on disk (by device and inode) under another path, or listed again.
        if (const auto id = IdentityOf(files[i]);
            id && !seen.insert({id->device, id->inode}).second)
            continue;
        outcomes.push_back(RewriteBatchFile(files[i], fields(), options, buffer));
    }
    return outcomes;
}

}  // namespace tolvane
