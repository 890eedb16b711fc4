#include "editing/InPlaceWrite.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace tolvane {
namespace {

bool Inside(std::int64_t position, std::size_t length, std::int64_t size) {
    return position >= 1 && position - 1 + static_cast<std::int64_t>(length) <= size;
}

}  // namespace

InPlaceFailure CheckExpectedBits(int fd, std::int64_t size,
                                 std::span<const ExpectedBits> expected) {
    for (const ExpectedBits& e : expected) {
        if (!Inside(e.position, e.bytes.size(), size)) return InPlaceFailure::OutsideFile;
        std::vector<std::uint8_t> now(e.bytes.size());
        if (!PreadAll(fd, now.data(), now.size(), e.position - 1))
            return InPlaceFailure::CannotOpen;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const std::uint8_t mask = i < e.mask.size() ? e.mask[i] : 0xFF;
            if ((now[i] & mask) != (e.bytes[i] & mask)) return InPlaceFailure::NotTheSameFile;
        }
    }
    return InPlaceFailure::None;
}

InPlaceFile::InPlaceFile(const std::filesystem::path& path, FileIo& io,
                         std::chrono::milliseconds lockWait)
    : io_(io), file_(OpenRegularFile(path, O_RDWR)) {
    if (!file_.Ok()) {
        failure_ = file_.NotRegular() ? InPlaceFailure::NotRegularFile : InPlaceFailure::CannotOpen;
        reason_ = file_.Reason();
        return;
    }
    switch (LockFile(fd(), LockKind::Exclusive, lockWait, &reason_)) {
        case LockResult::Locked:
            break;
        case LockResult::Busy:
            failure_ = InPlaceFailure::Busy;
            break;
        case LockResult::Failed:
            failure_ = InPlaceFailure::CannotOpen;
            break;
    }
    if (failure_ != InPlaceFailure::None) file_.fd.Close();
}

InPlaceOutcome InPlaceFile::Write(std::span<const BytePatch> patches,
                                  std::span<const ExpectedBits> expected,
                                  const std::function<bool()>& beforeFirstWrite) {
    InPlaceOutcome out;
    auto refuse = [&](InPlaceFailure why, std::string reason = {}) {
        out.failure = why;
        out.reason = std::move(reason);
        return out;
    };
    if (failure_ != InPlaceFailure::None) return refuse(failure_, reason_);
    const int descriptor = fd();
    // The size now, not at opening: the file may have been cut short before the lock was had.
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        return refuse(InPlaceFailure::CannotOpen, std::strerror(errno));
    const std::int64_t size = st.st_size;

    // Every check is made and every old byte read before the first byte is written: first that
    // the patches fit the file, then that it is the file they were made for.
    for (const BytePatch& p : patches)
        if (!Inside(p.position, p.bytes.size(), size)) return refuse(InPlaceFailure::OutsideFile);
    switch (const InPlaceFailure check = CheckExpectedBits(descriptor, size, expected)) {
        case InPlaceFailure::None:
            break;
        case InPlaceFailure::NotTheSameFile:
            return refuse(check, "the file no longer holds the headers that were read from it");
        case InPlaceFailure::CannotOpen:
            return refuse(check, std::strerror(errno));
        default:
            return refuse(check);
    }
    std::vector<std::vector<std::uint8_t>> old;
    old.reserve(patches.size());
    for (const BytePatch& p : patches) {
        std::vector<std::uint8_t> before(p.bytes.size());
        if (!PreadAll(descriptor, before.data(), before.size(), p.position - 1))
            return refuse(InPlaceFailure::CannotOpen, std::strerror(errno));
        old.push_back(std::move(before));
    }
    if (beforeFirstWrite && !beforeFirstWrite()) return refuse(InPlaceFailure::Refused);

    // Puts back the old bytes of every patch (a write that failed may still have changed some of
    // them), flushes them and reads every place back: true when the file is as it was. A flush
    // that fails leaves it open what reached the disk, so the file then counts as changed.
    auto putBack = [&] {
        for (std::size_t j = 0; j < patches.size(); ++j)
            static_cast<void>(io_.WriteAt(descriptor, old[j], patches[j].position - 1));
        if (!io_.Sync(descriptor)) return false;
        for (std::size_t j = 0; j < patches.size(); ++j) {
            std::vector<std::uint8_t> now(old[j].size());
            if (!PreadAll(descriptor, now.data(), now.size(), patches[j].position - 1) ||
                now != old[j])
                return false;
        }
        return true;
    };
    auto failed = [&] {
        out.failure = InPlaceFailure::WriteFailed;
        out.reason = std::strerror(errno);
        out.result = putBack() ? InPlaceResult::NotWritten : InPlaceResult::Damaged;
        return out;
    };
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (!io_.WriteAt(descriptor, patches[i].bytes, patches[i].position - 1)) return failed();
    }
    // A failed flush leaves it open whether the new bytes reached the disk: the old ones are
    // written again and flushed, and only a second failure leaves the file changed.
    if (!io_.Sync(descriptor)) return failed();
    out.result = InPlaceResult::Written;
    return out;
}

InPlaceOutcome WriteBytesInPlace(const std::filesystem::path& path,
                                 std::span<const BytePatch> patches,
                                 std::span<const ExpectedBits> expected, FileIo& io,
                                 const std::function<bool()>& beforeFirstWrite) {
    InPlaceFile file(path, io);
    return file.Write(patches, expected, beforeFirstWrite);
}

}  // namespace tolvane
