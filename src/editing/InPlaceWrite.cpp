#include "editing/InPlaceWrite.h"

#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tolvane {
namespace {

// Opens the file for reading and writing; not open (-1) when it cannot be opened or is not a
// regular file.
FileDescriptor OpenForPatching(const std::filesystem::path& path, std::int64_t& size) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        size = st.st_size;
        return fd;
    }
    return FileDescriptor(-1);
}

class SystemPositionedWriter : public PositionedWriter {
public:
    bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) override {
        return PwriteAll(fd, bytes.data(), bytes.size(), offset);
    }
};

bool Inside(const BytePatch& p, std::int64_t size) {
    return p.position >= 1 && p.position - 1 + static_cast<std::int64_t>(p.bytes.size()) <= size;
}

}  // namespace

PositionedWriter& SystemWriter() {
    static SystemPositionedWriter writer;
    return writer;
}

bool CanWriteBytesInPlace(const std::filesystem::path& path, std::span<const BytePatch> patches) {
    std::int64_t size = 0;
    const FileDescriptor file = OpenForPatching(path, size);
    if (file.get() < 0) return false;
    for (const BytePatch& p : patches)
        if (!Inside(p, size)) return false;
    return true;
}

InPlaceResult WriteBytesInPlace(const std::filesystem::path& path,
                                std::span<const BytePatch> patches, PositionedWriter& writer) {
    std::int64_t size = 0;
    const FileDescriptor file = OpenForPatching(path, size);
    const int fd = file.get();
    if (fd < 0) return InPlaceResult::NotWritten;

    // Every position is checked and every old byte read before the first byte is written.
    std::vector<std::vector<std::uint8_t>> old;
    old.reserve(patches.size());
    for (const BytePatch& p : patches) {
        if (!Inside(p, size)) return InPlaceResult::NotWritten;
        std::vector<std::uint8_t> before(p.bytes.size());
        if (!PreadAll(fd, before.data(), before.size(), p.position - 1))
            return InPlaceResult::NotWritten;
        old.push_back(std::move(before));
    }

    for (std::size_t i = 0; i < patches.size(); ++i) {
        const BytePatch& p = patches[i];
        if (writer.WriteAt(fd, p.bytes, p.position - 1)) continue;
        // Put back what was already changed, the failed patch included.
        bool restored = true;
        for (std::size_t j = 0; j <= i; ++j)
            restored &= writer.WriteAt(fd, old[j], patches[j].position - 1);
        restored &= ::fsync(fd) == 0;
        return restored ? InPlaceResult::NotWritten : InPlaceResult::Damaged;
    }
    if (::fsync(fd) != 0) return InPlaceResult::Damaged;
    return InPlaceResult::Written;
}

}  // namespace tolvane
