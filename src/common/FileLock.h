// Locks that keep two of the program's writers (in one process or in several) from changing the
// same file at once. They are open-file-description locks: tied to the descriptor the file was
// opened with, released when it is closed, and seen by every process that asks for one.
#pragma once

#include <chrono>
#include <string>

namespace tolvane {

// How long a writer waits for another one to finish before it gives up: the in-place writes take
// milliseconds, so a holder that keeps the file longer is doing something else.
inline constexpr std::chrono::milliseconds kLockWait{2000};

enum class LockKind {
    Shared,     // readers that must see no write half-done (the file open for reading will do)
    Exclusive,  // one writer alone (the file must be open for writing)
};

enum class LockResult {
    Locked,
    Busy,    // another holder kept the file for the whole wait
    Failed,  // the system could not lock the file (`reason`)
};

// Locks the whole file open on `fd`, waiting up to `wait` while another holder keeps it.
LockResult LockFile(int fd, LockKind kind, std::chrono::milliseconds wait = kLockWait,
                    std::string* reason = nullptr);

}  // namespace tolvane
