#include "common/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace tolvane {
namespace {

// One attempt: 0 when locked, else the errno (EAGAIN or EACCES while another holder has it).
int TryLock(int fd, LockKind kind) {
    struct flock lock {};
    lock.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however long it grows
    lock.l_pid = 0;  // required of open-file-description locks
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

LockResult LockFile(int fd, LockKind kind, std::chrono::milliseconds wait, std::string* reason) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        const int error = TryLock(fd, kind);
        if (error == 0) return LockResult::Locked;
        if (error != EAGAIN && error != EACCES) {
            if (reason) *reason = std::strerror(error);
            return LockResult::Failed;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (reason) *reason = "another process is using the file";
            return LockResult::Busy;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace tolvane
