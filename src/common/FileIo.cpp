/*
 * Default FileIo: each method forwards to one system call, with WriteAt going through PwriteAll so
 * short writes continue, and SystemFileIo returns a single function-local static object built on
 * first use.
 */
#include "common/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/Files.h"

namespace tolvane {

bool FileIo::WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    return PwriteAll(fd, bytes.data(), bytes.size(), offset);
}

bool FileIo::Sync(int fd) { return ::fsync(fd) == 0; }

bool FileIo::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int FileIo::CreateUnnamed(const std::filesystem::path& folder, mode_t mode) {
    // The variable is read on every call, so changing it applies to the next file created.
    const char* named = std::getenv("TOLVANE_NAMED_TEMPORARY_FILES");
    if (named != nullptr && std::string_view(named) == "1") {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

FileIo& SystemFileIo() {
    static FileIo io;
    return io;
}

}  // namespace tolvane
