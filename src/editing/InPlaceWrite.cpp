#include "editing/InPlaceWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tolvane {
namespace {

bool PreadAll(int fd, std::uint8_t* out, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool PwriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Opens the file for reading and writing; -1 when it cannot be opened or is not a regular file.
int OpenForPatching(const std::filesystem::path& path, std::int64_t& size) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

bool Inside(const BytePatch& p, std::int64_t size) {
    return p.position >= 1 && p.position - 1 + static_cast<std::int64_t>(p.bytes.size()) <= size;
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

}  // namespace

bool CanWriteBytesInPlace(const std::filesystem::path& path, std::span<const BytePatch> patches) {
    std::int64_t size = 0;
    const int fd = OpenForPatching(path, size);
    if (fd < 0) return false;
    Closer closer{fd};
    for (const BytePatch& p : patches)
        if (!Inside(p, size)) return false;
    return true;
}

InPlaceResult WriteBytesInPlace(const std::filesystem::path& path,
                                std::span<const BytePatch> patches) {
    std::int64_t size = 0;
    const int fd = OpenForPatching(path, size);
    if (fd < 0) return InPlaceResult::NotWritten;
    Closer closer{fd};

    // Every position is checked and every old byte read before the first byte is written.
    std::vector<std::vector<std::uint8_t>> old;
    old.reserve(patches.size());
    for (const BytePatch& p : patches) {
        if (!Inside(p, size)) return InPlaceResult::NotWritten;
        std::vector<std::uint8_t> before(p.bytes.size());
        if (!PreadAll(fd, before.data(), before.size(), static_cast<off_t>(p.position - 1)))
            return InPlaceResult::NotWritten;
        old.push_back(std::move(before));
    }

    for (std::size_t i = 0; i < patches.size(); ++i) {
        const BytePatch& p = patches[i];
        if (PwriteAll(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.position - 1)))
            continue;
        // Put back what was already changed, the failed patch included.
        bool restored = true;
        for (std::size_t j = 0; j <= i; ++j)
            restored &= PwriteAll(fd, old[j].data(), old[j].size(),
                                  static_cast<off_t>(patches[j].position - 1));
        restored &= ::fsync(fd) == 0;
        return restored ? InPlaceResult::NotWritten : InPlaceResult::Damaged;
    }
    if (::fsync(fd) != 0) return InPlaceResult::Damaged;
    return InPlaceResult::Written;
}

}  // namespace tolvane
