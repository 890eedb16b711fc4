#include "editing/PaddedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/AsciiCase.h"
#include "common/FileLock.h"
#include "common/Files.h"
#include "common/NewFile.h"
#include "editing/HeaderBytes.h"
#include "editing/InPlaceWrite.h"
#include "editing/SameFileCheck.h"
#include "syntax/PackHeader.h"
#include "syntax/StartCodes.h"
#include "syntax/SystemHeader.h"

namespace tolvane {
namespace {

// Where the copied padding pack is marked as the audio one: the first byte of its system header's
// first buffer-bound entry, behind the 12-byte pack header (E0 in the video padding pack, C0 in
// the audio one; the stream scanner tells the two apart by this byte).
constexpr std::int64_t kStreamMarkOffset = static_cast<std::int64_t>(
    syntax::kMpeg1PackHeaderBytes + syntax::kSystemHeaderFirstBoundOffset);

// Copies `size` bytes from `in` at `from` to `out` at `to`, in the kernel where it can, else
// through `buffer`; the written bytes go through `io`. False with errno set on a failure.
bool CopyRange(int in, off_t from, int out, off_t to, std::size_t size, std::vector<char>& buffer,
               FileIo& io) {
    while (size > 0) {
        loff_t inOff = from, outOff = to;
        const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EIO || errno == EFBIG || errno == EDQUOT))
            return false;
        if (n <= 0) break;  // not supported here (or the source ended): copy by hand
        from += n;
        to += n;
        size -= static_cast<std::size_t>(n);
    }
    while (size > 0) {
        if (buffer.empty()) buffer.resize(kCopyBlockBytes);
        const std::size_t chunk = std::min(size, buffer.size());
        errno = 0;
        if (!PreadAll(in, buffer.data(), chunk, from)) {
            if (errno == 0) errno = EIO;  // the source ended early
            return false;
        }
        if (!io.WriteAt(out, {reinterpret_cast<const std::uint8_t*>(buffer.data()), chunk}, to))
            return false;
        from += static_cast<off_t>(chunk);
        to += static_cast<off_t>(chunk);
        size -= chunk;
    }
    return true;
}

enum class CopyResult { Copied, WriteFailed, Stopped };

// The source's first `s` bytes (the video padding pack to duplicate), then the whole source behind
// them, block by block, with the progress told after each block.
CopyResult CopyBehindPack(int in, int out, std::int64_t s, std::int64_t sourceSize, FileIo& io,
                          const PaddedCopyRequest& request) {
    std::vector<char> buffer;
    if (!CopyRange(in, 0, out, 0, static_cast<std::size_t>(s), buffer, io))
        return CopyResult::WriteFailed;
    std::int64_t done = 0;
    while (done < sourceSize) {
        const auto block = static_cast<std::size_t>(
            std::min<std::int64_t>(sourceSize - done, static_cast<std::int64_t>(kCopyBlockBytes)));
        if (!CopyRange(in, done, out, s + done, block, buffer, io)) return CopyResult::WriteFailed;
        // Start writing the block to disk now, and wait for the one before the last to be
        // written: the disk works while the copy goes on, and the flush at the end has little
        // left (without holding hundreds of megabytes of dirty pages).
        ::sync_file_range(out, s + done, static_cast<off_t>(block), SYNC_FILE_RANGE_WRITE);
        if (done >= 2 * static_cast<std::int64_t>(kCopyBlockBytes))
            ::sync_file_range(
                out, s + done - 2 * static_cast<std::int64_t>(kCopyBlockBytes),
                static_cast<off_t>(kCopyBlockBytes),
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        if (request.onBlock) request.onBlock(block);
        done += static_cast<std::int64_t>(block);
        if (!GoOn(request.progress, static_cast<std::uint64_t>(done),
                  static_cast<std::uint64_t>(sourceSize)))
            return CopyResult::Stopped;
    }
    return CopyResult::Copied;
}

// The padded copy's failure for a new file that could not be made; none when it was.
std::optional<PaddedCopyFailure> OutputFailure(NewFileFailure failure) {
    switch (failure) {
        case NewFileFailure::None:
            return std::nullopt;
        case NewFileFailure::TargetIsSource:
            return PaddedCopyFailure::OutputIsSource;
        case NewFileFailure::TargetNotRegular:
            return PaddedCopyFailure::OutputNotRegular;
        case NewFileFailure::LinkRefused:
            return PaddedCopyFailure::OutputLinkRefused;
        case NewFileFailure::System:
            return PaddedCopyFailure::WriteFailed;
    }
    return PaddedCopyFailure::WriteFailed;
}

}  // namespace

std::string PaddedCopyPath(std::string_view sourcePath) {
    if (EndsWithIgnoringAsciiCase(sourcePath, ".MPG"))
        return std::string(sourcePath.substr(0, sourcePath.size() - 4)) + "_Tolv.MPG";
    return std::string(sourcePath) + "_Tolv.MPG";
}

PaddedCopyOutcome WritePaddedCopy(const PaddedCopyRequest& request) {
    PaddedCopyOutcome out;
    auto fail = [&](PaddedCopyFailure why, std::string reason = {}) {
        out.failure = why;
        out.reason = std::move(reason);
        return out;
    };
    FileIo& io = request.io ? *request.io : SystemFileIo();
    const OpenedFile in = OpenRegularFile(request.sourcePath, O_RDONLY);
    if (!in.Ok()) return fail(PaddedCopyFailure::CannotReadSource, in.Reason());
    std::string reason;
    switch (LockFile(in.fd.get(), LockKind::Shared, kLockWait, &reason)) {
        case LockResult::Locked:
            break;
        case LockResult::Busy:
            return fail(PaddedCopyFailure::Busy, reason);
        case LockResult::Failed:
            return fail(PaddedCopyFailure::CannotReadSource, reason);
    }
    const std::int64_t sourceSize = in.info.st_size;

    const MpegInfo& info = request.info;
    const std::int64_t s = info.VideoPaddingPackSize;
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    // Everything is checked before anything is created: a video padding pack to duplicate, the
    // audio padding mark inside the copy of it, values that fit, and the start codes before the
    // header positions (which also puts both inside the source).
    if (s <= 0 || s > sourceSize || s <= kStreamMarkOffset || !bytes)
        return fail(PaddedCopyFailure::CannotMake);
    switch (CheckExpectedBits(in.fd.get(), sourceSize,
                              StartCodeExpectations(info.SequenceHeaderPos, info.AudioHeaderPos))) {
        case InPlaceFailure::None:
            break;
        case InPlaceFailure::NotTheSameFile:
            return fail(PaddedCopyFailure::SourceChanged,
                        "the start codes are no longer where they were found");
        case InPlaceFailure::OutsideFile:
            return fail(PaddedCopyFailure::CannotMake);
        default:
            return fail(PaddedCopyFailure::CannotReadSource, std::strerror(errno));
    }

    // The repeats of the first sequence header get the same new bytes in the copy.
    std::string readFailure;
    const auto repeats = FindSequenceRepeats(in.fd.get(), info.SequenceHeaderPos,
                                             info.SequenceHeaderBytes, &readFailure);
    if (!repeats) return fail(PaddedCopyFailure::CannotReadSource, readFailure);
    out.sequenceHeaders = CountsOf(*repeats);

    // The copy takes the source's permission bits, as cp gives them.
    NewFile output(request.outputPath, io, in.info);
    if (const auto why = OutputFailure(output.Failure())) return fail(*why, output.Reason());
    ::posix_fadvise(in.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto writeFailed = [&] { return fail(PaddedCopyFailure::WriteFailed, std::strerror(errno)); };
    switch (CopyBehindPack(in.fd.get(), output.fd(), s, sourceSize, io, request)) {
        case CopyResult::Copied:
            break;
        case CopyResult::WriteFailed:
            return writeFailed();
        case CopyResult::Stopped:
            return fail(PaddedCopyFailure::Stopped);
    }

    const std::uint8_t audioPadding[] = {syntax::kFirstAudioStream};
    const bool patched = io.WriteAt(output.fd(), audioPadding, s + kStreamMarkOffset) &&
                         io.WriteAt(output.fd(), bytes->sequence, info.SequenceHeaderPos + s - 1) &&
                         io.WriteAt(output.fd(), bytes->audio, info.AudioHeaderPos + s - 1);
    if (!patched) return writeFailed();
    for (const std::int64_t position : repeats->positions)
        if (!io.WriteAt(output.fd(), bytes->sequence, position + s - 1)) return writeFailed();
    if (!output.Commit()) return fail(PaddedCopyFailure::WriteFailed, output.Reason());
    return out;
}

}  // namespace tolvane
