// Whole-file helpers on POSIX file descriptors. Every function opens the file for one operation and
// closes it on every path.
#pragma once

#include <sys/stat.h>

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
    // Gives up ownership: the caller closes the descriptor.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when the system reports an error (a delayed write failure).
    bool Close();

  private:
    int fd_;
};

// Reads or writes exactly `size` bytes at `offset`; false on an error or a short file.
bool PreadAll(int fd, void* out, std::size_t size, std::int64_t offset);
bool PwriteAll(int fd, const void* data, std::size_t size, std::int64_t offset);

// A regular file opened for one operation, or why it was not.
struct OpenedFile {
    FileDescriptor fd{-1};
    struct stat info {};  // of the open file
    int error = 0;        // errno of the failure (EISDIR for a folder), or kNotRegularFile
    bool Ok() const { return fd.get() >= 0; }
    // A FIFO, device, socket or folder stands under the name.
    bool NotRegular() const;
    // The system's text for the failure ("not a regular file" for a FIFO, device or socket).
    std::string Reason() const;
};
// The failure of a name that holds a FIFO, a device or a socket.
inline constexpr int kNotRegularFile = -1;

// Opens an existing regular file with `access` (O_RDONLY or O_RDWR), never creating it. Anything
// else under the name is refused at once: a FIFO never makes the open wait for a writer, and a
// device is not opened at all.
OpenedFile OpenRegularFile(const std::filesystem::path& path, int access);

// Which file a name stands for, whatever links or paths lead to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const struct stat& info);
// Through symbolic links; nothing when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// `path` made absolute for showing, as the kernel resolves it: "." dropped, and ".." taken as the
// parent of the folder the kernel has reached before it (past a link, the parent of the folder the
// link leads to; only past a name that does not exist is the name taken back from the text).
// Links elsewhere in the path are kept as they are written.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// A file as it stood at one moment: which file, its size and its last change times. Any write
// to the file, or its replacement, gives another stamp.
struct FileStamp {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const struct stat& info);

// The whole content of a regular file; nothing when it cannot be opened or read, or when it is
// not a regular file (`error`, when given, tells why: an errno or kNotRegularFile).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, int* error = nullptr);

// The entry of `folder` whose name equals `name` without regard to ASCII letter case: the exact
// name when it exists, else the first match in the listing. Nothing when none matches.
std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name);

}  // namespace tolvane
