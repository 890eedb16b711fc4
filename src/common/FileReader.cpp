#include "common/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/Files.h"

namespace tolvane {
namespace {

// The least that is mapped at a time: small windows (a test's) move within one mapping. Each new
// mapping costs a system call, its pages' first faults and, when the old one is unmapped while
// another thread of the program runs, a flush of that processor's page table cache; 6 MiB makes a
// walk over the whole file about as costly as reading it, and two walks at once keep well under
// 20 MB of the file resident.
constexpr std::size_t kLeastMapping = std::size_t{6} << 20;

}  // namespace

FileReader::FileReader(const std::string& path, std::size_t bufferSize) {
    // Only a regular file is read: a FIFO is refused at once instead of waiting for a writer.
    OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        reason_ = file.Reason();
        return;
    }
    Adopt(file.fd.Release(), bufferSize);
}

FileReader::FileReader(int fd, std::size_t bufferSize) {
    const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy < 0) {
        reason_ = std::strerror(fd >= 0 ? errno : EBADF);
        return;
    }
    Adopt(copy, bufferSize);
}

void FileReader::Adopt(int fd, std::size_t bufferSize) {
    fd_ = fd;
    window_ = std::max(bufferSize, kMinimumBufferSize);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        reason_ = std::strerror(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        reason_ = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return;
    }
    size_ = st.st_size;
    stamp_ = StampOf(st);
    ok_ = true;
    // The file is read from start to end, mostly: a longer read-ahead from a disk.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

const std::string& FileReader::Reason() const {
    static const std::string cut = "the file was cut short while it was read";
    return ok_ && map_.Cut() ? cut : reason_;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Fill(std::int64_t pos) {
    if (!Ok() || pos < 1 || pos > size_) return false;
    // Keep a little of what lies before `pos`: the searches step back a few bytes at times.
    const std::int64_t start = std::max<std::int64_t>(1, pos - 64);
    const auto length =
        static_cast<std::size_t>(std::min<std::int64_t>(size_ - start + 1, window_));
    if (!Load(start, length)) {
        bufLen_ = 0;
        return false;
    }
    bufStart_ = start;
    return pos < bufStart_ + bufLen_;
}

bool FileReader::Load(std::int64_t start, std::size_t length) {
    const std::int64_t offset = start - 1;
    if (mapping_) {
        const bool held = map_.Mapped() && offset >= map_.Offset() &&
                          offset + static_cast<std::int64_t>(length) <=
                              map_.Offset() + static_cast<std::int64_t>(map_.Length());
        if (!held) {
            const auto page = static_cast<std::int64_t>(GuardedMapping::PageSize());
            const std::int64_t from = offset - offset % page;
            const std::int64_t to =
                std::min(size_, from + std::max(offset + static_cast<std::int64_t>(length) - from,
                                                static_cast<std::int64_t>(kLeastMapping)));
            mapping_ = map_.Map(fd_, from, static_cast<std::size_t>(to - from));
        }
        if (mapping_) {
            data_ = map_.Data() + (offset - map_.Offset());
            bufLen_ = static_cast<std::int64_t>(length);
            return true;
        }
        // A mapping that held a cut file fails the reader; otherwise the file is read instead.
        if (map_.Cut()) return false;
    }
    return ReadInto(start, length);
}

bool FileReader::ReadInto(std::int64_t start, std::size_t length) {
    buf_.resize(window_);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd_, buf_.data() + got, length - got,
                                  static_cast<off_t>(start - 1 + static_cast<std::int64_t>(got)));
        if (n < 0) {
            if (errno == EINTR) continue;
            reason_ = std::strerror(errno);
            ok_ = false;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data_ = buf_.data();
    bufLen_ = static_cast<std::int64_t>(got);
    return true;
}

bool FileReader::Matches(std::int64_t pos, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (At(pos + static_cast<std::int64_t>(i)) != static_cast<unsigned char>(bytes[i]))
            return false;
    return true;
}

std::string FileReader::Read(std::int64_t pos, std::size_t count) {
    return ReadFrom(*this, pos, count);
}

std::span<const std::uint8_t> FileReader::View(std::int64_t pos, std::size_t want) {
    const std::int64_t end = bufStart_ + bufLen_;  // one past the buffered bytes
    const bool buffered = pos >= bufStart_ && pos < end;
    // Enough is buffered, or the buffer already reaches the end of the file.
    if (!buffered || (end - pos < static_cast<std::int64_t>(want) && end <= size_)) {
        if (!Fill(pos)) return {};
    }
    const auto from = static_cast<std::size_t>(pos - bufStart_);
    return {data_ + from, static_cast<std::size_t>(bufLen_) - from};
}

std::int64_t FileReader::Find(std::string_view pattern, std::int64_t from) {
    if (pattern.empty()) return from;
    const auto plen = static_cast<std::int64_t>(pattern.size());
    std::int64_t pos = std::max<std::int64_t>(from, 1);
    while (pos + plen - 1 <= size_) {
        // The buffer must hold a whole match from `pos` on; a search that starts in its last
        // bytes (or outside it) reads the window anew at `pos`.
        if (pos < bufStart_ || pos + plen > bufStart_ + bufLen_) {
            if (!Fill(pos) || pos + plen > bufStart_ + bufLen_) return 0;
        }
        const auto* begin = data_ + (pos - bufStart_);
        const auto* end = data_ + bufLen_;
        const void* hit =
            ::memmem(begin, static_cast<std::size_t>(end - begin), pattern.data(), pattern.size());
        if (hit) return bufStart_ + (static_cast<const unsigned char*>(hit) - data_);
        // A match that straddles the buffer's end begins at one of its last plen - 1 bytes.
        pos = bufStart_ + bufLen_ - plen + 1;
    }
    return 0;
}

}  // namespace tolvane
