#include "common/FileIo.h"

#include <unistd.h>

#include <cstdio>

#include "common/Files.h"

namespace tolvane {

bool FileIo::WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    return PwriteAll(fd, bytes.data(), bytes.size(), offset);
}

bool FileIo::Sync(int fd) { return ::fsync(fd) == 0; }

bool FileIo::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

FileIo& SystemFileIo() {
    static FileIo io;
    return io;
}

}  // namespace tolvane
