#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/AsciiCase.h"

namespace tolvane {
namespace {

using Fd = FileDescriptor;

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

bool PreadAll(int fd, void* out, std::size_t size, std::int64_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool PwriteAll(int fd, const void* data, std::size_t size, std::int64_t offset) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string name = (folder / ".tlv-XXXXXX").string();
    fd_ = Fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd_.get() < 0) {
        error_ = errno;
        return;
    }
    temporary_ = name;
    if (::fchmod(fd_.get(), mode) != 0) error_ = errno;
}

ReplacementFile::~ReplacementFile() {
    fd_.Close();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string ReplacementFile::Reason() const { return error_ ? std::strerror(error_) : ""; }

bool ReplacementFile::Write(std::string_view bytes) {
    if (error_ == 0 && !WriteAll(fd_.get(), bytes)) error_ = errno ? errno : EIO;
    return error_ == 0;
}

bool ReplacementFile::Commit() {
    if (error_ != 0) return false;
    if (::fsync(fd_.get()) != 0 || !fd_.Close() ||
        ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno ? errno : EIO;
        return false;
    }
    temporary_.clear();
    // Make the rename itself durable.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    ReplacementFile file(path);
    return file.Write(bytes) && file.Commit();
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return false;
    return WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close();
}

std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name) {
    std::error_code ec;
    const std::filesystem::path exact = folder / std::string(name);
    if (std::filesystem::exists(exact, ec)) return exact;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (EqualsIgnoringAsciiCase(it->path().filename().string(), name)) return it->path();
    }
    return std::nullopt;
}

}  // namespace tolvane
