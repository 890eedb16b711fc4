#include "dat/DatConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/AsciiCase.h"
#include "common/Files.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

constexpr std::int64_t kDatPackSize = syntax::vcd::kPackBytes;
constexpr std::string_view kPackStartCode = syntax::kPackStart;
constexpr std::string_view kProgramEndCode = syntax::kProgramEnd;
// The search tests a position only while at least this many bytes are left from it; a pack found
// with fewer than 2,324 of them is cut off.
constexpr std::int64_t kSearchMinimumLeft = 2321;

std::string SystemText(int error) { return std::strerror(error); }

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file the packs go to, beside the target; removed unless it was put in place.
class TemporaryTarget {
  public:
    TemporaryTarget(const std::filesystem::path& target, mode_t mode) : target_(target) {
        const std::filesystem::path folder =
            target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        std::string name = (folder / ".tlv-XXXXXX").string();
        fd_ = FileDescriptor(::mkstemp(name.data()));
        if (fd_.get() < 0) {
            error_ = errno;
            return;
        }
        path_ = name;
        if (::fchmod(fd_.get(), mode) != 0) error_ = errno;
    }
    ~TemporaryTarget() {
        fd_.Close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    bool Ok() const { return fd_.get() >= 0 && error_ == 0; }
    int Error() const { return error_; }
    int fd() const { return fd_.get(); }

    // Flushes the file to disk and renames it over the target; false (with Error()) on failure.
    bool PutInPlace() {
        if (::fsync(fd_.get()) != 0 || !fd_.Close()) {
            error_ = errno;
            return false;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        path_.clear();
        // Make the rename itself durable.
        const std::filesystem::path folder =
            target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
        FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) ::fsync(dir.get());
        return true;
    }

  private:
    std::filesystem::path target_;
    std::string path_;
    FileDescriptor fd_{-1};
    int error_ = 0;
};

// The source seen through a window of consecutive bytes that is refilled as the search moves on.
class SourceWindow {
  public:
    SourceWindow(int fd, std::int64_t length, std::size_t blockBytes)
        : fd_(fd), length_(length), bytes_(std::max<std::size_t>(blockBytes, 1) + kDatPackSize) {}

    std::int64_t Start() const { return start_; }
    std::int64_t End() const { return start_ + static_cast<std::int64_t>(filled_); }
    const unsigned char* At(std::int64_t offset) const { return bytes_.data() + (offset - start_); }

    // Moves the window to begin at `offset` (inside or at the end of the current window) and reads
    // as much of the source behind it as fits. False when a read fails or the source ended early.
    bool MoveTo(std::int64_t offset) {
        const auto keep = static_cast<std::size_t>(End() - offset);
        std::memmove(bytes_.data(), At(offset), keep);
        start_ = offset;
        filled_ = keep;
        while (filled_ < bytes_.size() && End() < length_) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(bytes_.size() - filled_), length_ - End()));
            const ssize_t n = ::read(fd_, bytes_.data() + filled_, want);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : 0;
                return false;
            }
            filled_ += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The system's error of a failed read; 0 when the source simply ended early.
    int Error() const { return error_; }

  private:
    int fd_;
    std::int64_t length_;
    std::vector<unsigned char> bytes_;
    std::int64_t start_ = 0;  // 0-based offset of bytes_[0] in the source
    std::size_t filled_ = 0;
    int error_ = 0;
};

DatConversion Fail(DatOutcome outcome, std::string reason, std::int64_t packs = 0) {
    DatConversion result;
    result.outcome = outcome;
    result.reason = std::move(reason);
    result.packs = packs;
    return result;
}

}  // namespace

DatSourceKind CheckDatSource(const std::string& path, std::string* reason) {
    const auto unreadable = [&](int error) {
        if (reason) *reason = SystemText(error);
        return DatSourceKind::Unreadable;
    };
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return unreadable(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return unreadable(errno);
    if (!S_ISREG(st.st_mode)) return unreadable(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    char head[15];
    if (st.st_size < static_cast<off_t>(sizeof head)) {
        if (reason) *reason = "shorter than 15 bytes";
        return DatSourceKind::Unreadable;
    }
    if (!PreadAll(file.get(), head, sizeof head, 0)) return unreadable(errno ? errno : EIO);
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
    // A FIFO or a device is refused at once: opening without blocking, then a look at the kind.
    FileDescriptor source(::open(sourcePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0) return Fail(DatOutcome::SourceUnreadable, SystemText(errno));
    struct stat sourceStat {};
    if (::fstat(source.get(), &sourceStat) != 0)
        return Fail(DatOutcome::SourceUnreadable, SystemText(errno));
    if (!S_ISREG(sourceStat.st_mode))
        return Fail(DatOutcome::SourceUnreadable,
                    SystemText(S_ISDIR(sourceStat.st_mode) ? EISDIR : EINVAL));
    ::fcntl(source.get(), F_SETFL, 0);
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // The target: a file that exists must be a regular file other than the source. A link to a
    // file is followed, so that the file it names is the one replaced.
    std::filesystem::path target = targetPath;
    mode_t mode = 0644;
    struct stat targetStat {};
    if (::stat(target.c_str(), &targetStat) == 0) {
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return Fail(DatOutcome::TargetIsSource, "");
        if (!S_ISREG(targetStat.st_mode))
            return Fail(DatOutcome::TargetUnwritable,
                        SystemText(S_ISDIR(targetStat.st_mode) ? EISDIR : EINVAL));
        mode = targetStat.st_mode & 07777;
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
        if (!ec) target = resolved;
    } else if (targetPath.empty()) {
        return Fail(DatOutcome::TargetUnwritable, SystemText(ENOENT));
    }

    TemporaryTarget out(target, mode);
    if (!out.Ok()) return Fail(DatOutcome::TargetUnwritable, SystemText(out.Error()));

    const std::int64_t length = sourceStat.st_size;
    const std::int64_t lastSearched = length - kSearchMinimumLeft;  // last 0-based position tested
    SourceWindow window(source.get(), length, options.blockBytes);
    std::vector<unsigned char> pending;  // whole packs not yet written
    pending.reserve(std::max<std::size_t>(options.blockBytes, kDatPackSize));
    std::int64_t written = 0;
    const auto flush = [&] {
        const bool ok = WriteAll(out.fd(), pending.data(), pending.size());
        // Start writing these bytes to disk now; the flush at the end then has less to wait for.
        if (ok)
            ::sync_file_range(out.fd(), written, static_cast<off_t>(pending.size()),
                              SYNC_FILE_RANGE_WRITE);
        written += static_cast<std::int64_t>(pending.size());
        pending.clear();
        return ok;
    };

    DatConversion result;
    result.outcome = DatOutcome::Converted;
    std::int64_t pos = 0;  // 0-based
    while (pos <= lastSearched) {
        if (pos + 4 > window.End() && !window.MoveTo(pos)) {
            return Fail(DatOutcome::ReadFailed, SystemText(window.Error() ? window.Error() : EIO),
                        result.packs);
        }
        // Search the window from `pos` for a pack start, up to the last position that is both
        // tested and holds four bytes in the window.
        const std::int64_t searchLast = std::min(lastSearched, window.End() - 4);
        const auto span = static_cast<std::size_t>(searchLast - pos + 4);
        const void* hit = ::memmem(window.At(pos), span, kPackStartCode.data(), 4);
        if (hit == nullptr) {
            pos = searchLast + 1;
            continue;
        }
        const std::int64_t packStart =
            pos + (static_cast<const unsigned char*>(hit) - window.At(pos));
        if (packStart + kDatPackSize > length) {
            result.shortPackBytes = length - packStart;
            break;
        }
        if (packStart + kDatPackSize > window.End() && !window.MoveTo(packStart)) {
            return Fail(DatOutcome::ReadFailed, SystemText(window.Error() ? window.Error() : EIO),
                        result.packs);
        }
        const unsigned char* pack = window.At(packStart);
        pending.insert(pending.end(), pack, pack + kDatPackSize);
        ++result.packs;
        if (pending.size() + kDatPackSize > pending.capacity() && !flush())
            return Fail(DatOutcome::WriteFailed, SystemText(errno), result.packs);
        const bool lastPack = std::memcmp(pack + kDatPackSize - 4, kProgramEndCode.data(), 4) == 0;
        pos = packStart + kDatPackSize;
        const bool goOn = !progress || progress(pos + 1, length);
        if (lastPack) break;
        if (!goOn) {
            result.outcome = DatOutcome::Stopped;
            break;
        }
    }

    if (result.outcome == DatOutcome::Stopped && !options.keepPacksOnStop) return result;
    if (!flush()) return Fail(DatOutcome::WriteFailed, SystemText(errno), result.packs);
    if (!out.PutInPlace())
        return Fail(DatOutcome::WriteFailed, SystemText(out.Error()), result.packs);
    return result;
}

}  // namespace tolvane
