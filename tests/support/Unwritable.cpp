/*
 * Makes a path unwritable for the life of an object. As root it sets the immutable inode flag.
 * Otherwise it saves the old permissions and removes all three write bits, and the destructor puts
 * the saved permissions back. ok_ records whether the change took, and only then is it undone.
 */
#include "support/Unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tolvane::test {

namespace fs = std::filesystem;

Unwritable::Unwritable(const fs::path& path) : path_(path), root_(::geteuid() == 0) {
    if (root_) {
        ok_ = SetImmutable(true);
        return;
    }
    std::error_code ec;
    before_ = fs::status(path, ec).permissions();
    if (ec) return;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    ok_ = !ec;
}

Unwritable::~Unwritable() {
    if (!ok_) return;
    if (root_) {
        SetImmutable(false);
    } else {
        std::error_code ec;
        fs::permissions(path_, before_, fs::perm_options::replace, ec);
    }
}

bool Unwritable::SetImmutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // Reads the current flags first so that only the immutable bit changes. Both ioctls must
    // succeed for true.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

}  // namespace tolvane::test
