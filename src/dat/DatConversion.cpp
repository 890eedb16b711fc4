#include "dat/DatConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "common/AsciiCase.h"
#include "common/FileReader.h"
#include "common/Files.h"
#include "common/NewFile.h"
#include "disc/PackSearch.h"

namespace tolvane {
namespace {

constexpr std::int64_t kDatPackSize = syntax::vcd::kPackBytes;

std::string SystemText(int error) { return std::strerror(error); }

DatConversion Fail(DatOutcome outcome, std::string reason, std::int64_t packs = 0) {
    DatConversion result;
    result.outcome = outcome;
    result.reason = std::move(reason);
    result.packs = packs;
    return result;
}

// Whole packs gathered and written to the target in blocks.
struct PackWriter {
    PackWriter(FileIo& targetIo, int targetFd, std::size_t blockBytes)
        : io(targetIo), fd(targetFd) {
        pending.reserve(blockBytes);
    }

    // Writes the gathered packs behind those written before.
    bool Flush() {
        const bool ok = io.WriteAt(fd, pending, written);
        // Start writing these bytes to disk now; the flush at the end then has less to wait for.
        if (ok)
            ::sync_file_range(fd, written, static_cast<off_t>(pending.size()),
                              SYNC_FILE_RANGE_WRITE);
        written += static_cast<std::int64_t>(pending.size());
        pending.clear();
        return ok;
    }

    FileIo& io;
    int fd;
    std::vector<unsigned char> pending;  // whole packs not yet written
    std::int64_t written = 0;
};

// The conversion's failure for a target that could not be made; none when it was.
std::optional<DatConversion> TargetFailure(const NewFile& out) {
    switch (out.Failure()) {
        case NewFileFailure::None:
            return std::nullopt;
        case NewFileFailure::TargetIsSource:
            return Fail(DatOutcome::TargetIsSource, "");
        case NewFileFailure::LinkRefused:
            return Fail(DatOutcome::TargetLinkRefused, out.Reason());
        case NewFileFailure::TargetNotRegular:
        case NewFileFailure::System:
            return Fail(DatOutcome::TargetUnwritable, out.Reason());
    }
    return Fail(DatOutcome::TargetUnwritable, out.Reason());
}

}  // namespace

DatSourceKind CheckDatSource(const std::string& path, std::string* reason) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        if (reason) *reason = file.Reason();
        return DatSourceKind::Unreadable;
    }
    char head[15];
    if (file.info.st_size < static_cast<off_t>(sizeof head)) {
        if (reason) *reason = "shorter than 15 bytes";
        return DatSourceKind::Unreadable;
    }
    if (!PreadAll(file.fd.get(), head, sizeof head, 0)) {
        if (reason) *reason = SystemText(errno ? errno : EIO);
        return DatSourceKind::Unreadable;
    }
    return IsDatFile(std::string_view(head, sizeof head)) ? DatSourceKind::Dat
                                                          : DatSourceKind::NotDat;
}

std::string ProposedMpegPath(std::string_view datPath) {
    if (!EndsWithIgnoringAsciiCase(datPath, ".DAT")) return "";
    return std::string(datPath.substr(0, datPath.size() - 4));
}

bool TargetWritten(const DatConversion& result, const DatConversionOptions& options) {
    return result.outcome == DatOutcome::Converted ||
           (result.outcome == DatOutcome::Stopped && options.keepPacksOnStop);
}

DatConversion ConvertDatFile(const std::string& sourcePath, const std::string& targetPath,
                             const DatProgress& progress, const DatConversionOptions& options) {
    // A FIFO or a device is refused at once.
    const OpenedFile source = OpenRegularFile(sourcePath, O_RDONLY);
    if (!source.Ok()) return Fail(DatOutcome::SourceUnreadable, source.Reason());
    const struct stat& sourceStat = source.info;
    ::posix_fadvise(source.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (targetPath.empty()) return Fail(DatOutcome::TargetUnwritable, SystemText(ENOENT));

    // The target: a file that exists must be a regular file other than the source. A link to a
    // file is followed (as far as NewFile follows links), so that the file it names is the one
    // replaced. A new target takes the source's permission bits, as a copy by cp does.
    FileIo& io = options.io ? *options.io : SystemFileIo();
    NewFile out(targetPath, io, sourceStat);
    if (const auto refused = TargetFailure(out)) return *refused;

    const std::int64_t length = sourceStat.st_size;
    // The buffered reader holds a whole pack behind any position it is asked for.
    FileReader reader(source.fd.get(), std::max<std::size_t>(options.blockBytes, 1) +
                                           static_cast<std::size_t>(kDatPackSize) + 64);
    if (!reader.Ok()) return Fail(DatOutcome::SourceUnreadable, reader.Reason());
    PackWriter writer(io, out.fd(), std::max<std::size_t>(options.blockBytes, kDatPackSize));
    std::vector<unsigned char>& pending = writer.pending;
    const auto flush = [&writer] { return writer.Flush(); };

    DatConversion result;
    result.outcome = DatOutcome::Converted;
    const FileExtent part = options.part.value_or(FileExtent{1, length});
    PackSearch search(reader, part.first, part.last);
    while (const auto pack = search.Next()) {
        pending.insert(pending.end(), pack->data.begin(), pack->data.end());
        if (pack->bytes < kDatPackSize) {
            // A pack cut off by the end of the file: the bytes there are, as they are.
            result.shortPackBytes = pack->bytes;
            break;
        }
        ++result.packs;
        if (pending.size() + kDatPackSize > pending.capacity() && !flush())
            return Fail(DatOutcome::WriteFailed, SystemText(errno), result.packs);
        const bool goOn = !progress || progress(search.Position() - part.first + 1, part.Length());
        if (pack->last) break;
        if (!goOn) {
            result.outcome = DatOutcome::Stopped;
            break;
        }
    }
    // A read that failed, or a source that ended before the length it had when it was opened.
    if (search.Failed()) return Fail(DatOutcome::ReadFailed, search.Reason(), result.packs);

    if (result.outcome == DatOutcome::Stopped && !options.keepPacksOnStop) return result;
    // Nothing to convert: an earlier target stays, and no empty file takes its place.
    if (result.packs == 0 && result.shortPackBytes == 0) return Fail(DatOutcome::NoPack, "");
    if (!flush()) return Fail(DatOutcome::WriteFailed, SystemText(errno), result.packs);
    if (!out.Commit()) return Fail(DatOutcome::WriteFailed, out.Reason(), result.packs);
    return result;
}

}  // namespace tolvane
