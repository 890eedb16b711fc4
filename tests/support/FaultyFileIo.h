// The system's file calls with faults injected at chosen moments: the Nth write, the Nth flush or
// every rename fails with a chosen errno, optionally with every later call of its kind too (so
// that putting the old bytes back fails as well).
#pragma once

#include <cerrno>

#include "common/FileIo.h"

namespace tolvane::test {

class FaultyFileIo : public FileIo {
  public:
    struct Fault {
        int at = 0;             // the 1-based call that fails; 0: none
        bool andLater = false;  // every later call fails too
        int error = EIO;
    };
    Fault write, sync, rename;

    int writes = 0, syncs = 0, renames = 0;  // calls made so far
    // False: files without a name cannot be made, as on FAT, NFS and FUSE file systems.
    bool unnamedFiles = true;

    bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) override {
        return Hit(write, ++writes) && FileIo::WriteAt(fd, bytes, offset);
    }
    bool Sync(int fd) override { return Hit(sync, ++syncs) && FileIo::Sync(fd); }
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return Hit(rename, ++renames) && FileIo::Rename(from, to);
    }
    int CreateUnnamed(const std::filesystem::path& folder, mode_t mode) override {
        if (unnamedFiles) return FileIo::CreateUnnamed(folder, mode);
        errno = EOPNOTSUPP;
        return -1;
    }

  private:
    // False (errno set) when call number `n` is to fail.
    static bool Hit(const Fault& f, int n) {
        if (f.at == 0 || n < f.at || (n > f.at && !f.andLater)) return true;
        errno = f.error;
        return false;
    }
};

}  // namespace tolvane::test
