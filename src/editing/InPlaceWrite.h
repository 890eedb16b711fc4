// Changing a few bytes of an existing file in place, all or nothing, by one writer at a time, and
// only in the file the bytes were computed for.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/FileIo.h"
#include "common/FileLock.h"
#include "common/Files.h"

namespace tolvane {

struct BytePatch {
    std::int64_t position;  // 1-based position of the first byte
    std::span<const std::uint8_t> bytes;
};

// Bits the file must hold at a place for the patches to be meant for it: a start code right
// before a header, the bytes a header held when it was read.
struct ExpectedBits {
    std::int64_t position;  // 1-based position of the first byte
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> mask;  // the bits of `bytes` that count; all when empty
};

enum class InPlaceResult {
    Written,     // every patch is on disk
    NotWritten,  // the file is byte for byte as it was (it could not be opened or locked, a check
                 // refused it, or a write failed and reading the places back after putting the
                 // old bytes back showed them all there, flushed)
    Damaged,     // a write failed and the places read back differ from before (or could not be
                 // read back, or putting the old bytes back could not be flushed)
};

enum class InPlaceFailure {
    None,
    CannotOpen,      // missing, not writable (`reason`)
    NotRegularFile,  // a FIFO, device, socket or folder
    Busy,            // another writer kept the file locked for the whole wait
    OutsideFile,     // a patch or a check lies (partly) outside the file, or at position 0
    NotTheSameFile,  // an expected start code or byte is not there: the file is not the one the
                     // patches were computed for (replaced, or changed since it was read)
    Refused,         // the caller's last step before the first write said no
    WriteFailed,     // writing or flushing failed (`result` tells whether the old bytes are back)
};

struct InPlaceOutcome {
    InPlaceResult result = InPlaceResult::NotWritten;
    InPlaceFailure failure = InPlaceFailure::None;
    std::string reason;  // the system's text, when it gave one

    explicit operator bool() const { return result == InPlaceResult::Written; }
};

// Whether the file open on `fd`, `size` bytes long, holds every expected bit: None, OutsideFile,
// NotTheSameFile, or CannotOpen when a read failed.
InPlaceFailure CheckExpectedBits(int fd, std::int64_t size, std::span<const ExpectedBits> expected);

// One existing regular file open for reading and writing under an exclusive lock, which is held
// until the object goes away, so that no other of the program's writers (in this process or
// another) changes it in between.
class InPlaceFile {
  public:
    // Opens the file (never creating or truncating it) and locks it, waiting up to `lockWait`
    // for another writer to finish.
    explicit InPlaceFile(const std::filesystem::path& path, FileIo& io = SystemFileIo(),
                         std::chrono::milliseconds lockWait = kLockWait);

    // None when the file is open and locked.
    InPlaceFailure Failure() const { return failure_; }
    const std::string& Reason() const { return reason_; }
    int fd() const { return file_.fd.get(); }
    // The open file's device and inode.
    FileIdentity Identity() const { return IdentityOf(file_.info); }

    // Checks that every patch lies inside the file and that the file holds every expected bit,
    // reads the old bytes, calls `beforeFirstWrite` (which may refuse: nothing is written then),
    // and only then writes the patches in order and flushes them to disk. A write or flush that
    // fails puts back the old bytes of every patch, flushes again and reads every patch's place
    // back: the file counts as changed only when it then differs from before.
    InPlaceOutcome Write(std::span<const BytePatch> patches, std::span<const ExpectedBits> expected,
                         const std::function<bool()>& beforeFirstWrite = {});

  private:
    FileIo& io_;
    OpenedFile file_;
    InPlaceFailure failure_ = InPlaceFailure::None;
    std::string reason_;
};

// Opens and locks the file, then Write(): the whole in-place change in one call.
InPlaceOutcome WriteBytesInPlace(const std::filesystem::path& path,
                                 std::span<const BytePatch> patches,
                                 std::span<const ExpectedBits> expected = {},
                                 FileIo& io = SystemFileIo(),
                                 const std::function<bool()>& beforeFirstWrite = {});

}  // namespace tolvane
