// Makes a file or a folder unwritable for the length of a scope: its write bits cleared for a
// normal user; for root, which writes such files and folders anyway, the file system's immutable
// flag. ok() tells when neither works (a test then skips).
#pragma once

#include <filesystem>

namespace tolvane::test {

class Unwritable {
  public:
    explicit Unwritable(const std::filesystem::path& path);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool ok() const { return ok_; }

  private:
    bool SetImmutable(bool on) const;

    std::filesystem::path path_;
    std::filesystem::perms before_{};
    bool root_ = false;
    bool ok_ = false;
};

}  // namespace tolvane::test
