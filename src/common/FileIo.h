// The system calls through which the program changes files on disk, behind one small interface,
// so that a test can make any of them fail at the moment it chooses (a full disk on the second
// write, a flush that reports an I/O error, a rename that is refused).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tolvane {

class FileIo {
  public:
    virtual ~FileIo() = default;
    // Writes all of `bytes` at the 0-based `offset` of `fd` (pwrite, continued after short
    // writes); false with errno set when that failed.
    virtual bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset);
    // Flushes the file's data and size to disk (fsync).
    virtual bool Sync(int fd);
    // Gives `from` the name `to`, replacing a file of that name in one step (rename).
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The system's own calls.
FileIo& SystemFileIo();

}  // namespace tolvane
