// Whole-file helpers on POSIX file descriptors. Every function opens the file for one operation and
// closes it on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// An open file descriptor, closed when the object goes away.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    // Closes now; false when the system reports an error (a delayed write failure).
    bool Close();

  private:
    int fd_;
};

// Reads or writes exactly `size` bytes at `offset`; false on an error or a short file.
bool PreadAll(int fd, void* out, std::size_t size, std::int64_t offset);
bool PwriteAll(int fd, const void* data, std::size_t size, std::int64_t offset);

// The whole content of a regular file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that no reader ever sees a half-written file (ReplacementFile):
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary file
// is renamed over `path`. An existing file keeps its permission bits. False when any step fails;
// then `path` is as it was and the temporary file is gone.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A new file that replaces `target` whole: the bytes go to a temporary file of its own (a short
// name, ".tlv-" and six characters) in the target's folder, and Commit() flushes it to disk and
// renames it over the target. Until then, and whenever a step fails, the target stays as it was;
// the temporary file is removed unless it was put in place. The new file gets the permission bits
// of the target it replaces (0644 for a new name).
class ReplacementFile {
  public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // False once creating or writing the temporary file failed.
    bool Ok() const { return error_ == 0; }
    // The system's text for the first failure ("" while Ok()).
    std::string Reason() const;

    bool Write(std::string_view bytes);
    // Flushes, closes and renames over the target; false (target unchanged) on any failure.
    bool Commit();

  private:
    std::filesystem::path target_;
    std::string temporary_;  // "" once renamed or when it was never created
    FileDescriptor fd_{-1};
    int error_ = 0;
};

// Creates `path` empty (replacing a file of that name) and writes `bytes`; flushed to disk.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes);

// The entry of `folder` whose name equals `name` without regard to ASCII letter case: the exact
// name when it exists, else the first match in the listing. Nothing when none matches.
std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name);

}  // namespace tolvane
