#include "support/Tmpfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tolvane::test {

void Tmpfs::FillSpace() const {
    const int fd =
        ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last page may have been taken in part: fill it byte by byte.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void Tmpfs::FillInodes() const {
    for (int i = 0;; ++i) {
        const int fd = ::open((dir_ / ("i" + std::to_string(i))).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return;
        ::close(fd);
    }
}

}  // namespace tolvane::test
