// Buffered reading of one file by 1-based byte positions, with 64-bit positions throughout. The
// file is open for the life of the object and closed on every path.
//
// The window of bytes at hand is a view of the file mapped into memory (a guarded mapping: a file
// cut short by another process while it is read makes the reader fail instead of the program), so
// nothing is copied; where the file cannot be mapped it is read into a buffer of the window's
// size. Either way the window starts and ends at the same places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ByteSource.h"
#include "common/Files.h"
#include "common/GuardedMapping.h"

namespace tolvane {

class FileReader : public ByteSource {
  public:
    static constexpr std::size_t kDefaultBufferSize = 1 << 16;
    // Fill() keeps 64 bytes before the position asked for, so a window must be larger than that;
    // tests use small windows to put start codes on their boundaries.
    static constexpr std::size_t kMinimumBufferSize = 128;

    // Opens `path` for reading; check Ok() (a folder or a missing file is not ok).
    explicit FileReader(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    // Reads the file open on `fd` (a duplicate of it, closed with the object; the caller's
    // descriptor stays open). Positions count from the start of the file.
    explicit FileReader(int fd, std::size_t bufferSize = kDefaultBufferSize);
    ~FileReader() override;
    // Another reader of the same open file, with its own window of the same size.
    FileReader Reopened() const { return FileReader(fd_, window_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False once the file could not be opened or a read failed.
    bool Ok() const override { return ok_ && !map_.Cut(); }
    // The system's text for the failure ("" while Ok()).
    const std::string& Reason() const override;
    std::int64_t Size() const { return size_; }
    // The file as it stood when it was opened.
    const FileStamp& Stamp() const { return stamp_; }

    // The byte at 1-based position `pos`, or -1 beyond the end of the file (or after a failure).
    int At(std::int64_t pos) {
        if (pos >= bufStart_ && pos < bufStart_ + bufLen_)
            return data_[static_cast<std::size_t>(pos - bufStart_)];
        return Fill(pos) ? data_[static_cast<std::size_t>(pos - bufStart_)] : -1;
    }
    // True when the bytes at `pos` equal `bytes` (false when they reach past the end).
    bool Matches(std::int64_t pos, std::string_view bytes);
    // Up to `count` bytes at `pos` (fewer at the end of the file).
    std::string Read(std::int64_t pos, std::size_t count);
    // The buffered bytes from `pos` on, at least `want` of them unless the file ends first
    // (`want` up to the buffer size less 64); the buffer is read anew when it holds fewer.
    std::span<const std::uint8_t> View(std::int64_t pos, std::size_t want) override;
    // The first position p >= from at which `pattern` stands, or 0 when it does not occur before
    // the end of the file.
    std::int64_t Find(std::string_view pattern, std::int64_t from);

  private:
    void Adopt(int fd, std::size_t bufferSize);
    bool Fill(std::int64_t pos);
    // Points data_ at the `length` bytes from 1-based `start`, mapped or read; false on failure.
    bool Load(std::int64_t start, std::size_t length);
    bool ReadInto(std::int64_t start, std::size_t length);

    int fd_ = -1;
    bool ok_ = false;
    std::string reason_;
    std::int64_t size_ = 0;
    FileStamp stamp_;
    std::size_t window_ = 0;
    GuardedMapping map_;
    bool mapping_ = true;                   // false once the file could not be mapped
    std::basic_string<unsigned char> buf_;  // the window as read, when not mapped
    const unsigned char* data_ = nullptr;   // the window's bytes
    std::int64_t bufStart_ = 1;             // position of data_[0]
    std::int64_t bufLen_ = 0;
};

}  // namespace tolvane
