// A small tmpfs mounted on a fresh folder for the length of a test, to make a disk that is full
// or a folder that takes no new files. Mounting needs root (or the capability to mount); a test
// that cannot have one skips with Why().
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/Fixtures.h"

namespace tolvane::test {

class Tmpfs {
  public:
    // `options` as for mount -o: "size=1m", "nr_inodes=8", …
    explicit Tmpfs(const std::string& options) {
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ =
                std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); needs root";
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }

    // Takes the rest of the space (the file "filler") or the rest of the inodes (files "iN").
    void FillSpace() const;
    void FillInodes() const;

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace tolvane::test
