// The system calls through which the program changes files on disk, behind one small interface,
// so that a test can make any of them fail at the moment it chooses (a full disk on the second
// write, a flush that reports an I/O error, a rename that is refused).
#pragma once

#include <sys/types.h>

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
    // Creates a file without a name in `folder` (O_TMPFILE), open for reading and writing, with
    // `mode` less the umask; its descriptor, or -1 with errno set. EOPNOTSUPP where the file
    // system has no such files (FAT, many network and FUSE file systems), and always while the
    // environment holds TOLVANE_NAMED_TEMPORARY_FILES=1: the tests and the kill test take the
    // way of those file systems with it.
    virtual int CreateUnnamed(const std::filesystem::path& folder, mode_t mode);
};

// The system's own calls.
FileIo& SystemFileIo();

}  // namespace tolvane
