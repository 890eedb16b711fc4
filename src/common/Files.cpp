/*
 * Helpers for opening, reading and identifying files. OpenRegularFile checks the file's kind
 * before and after opening and returns either the descriptor with its fstat data or an error
 * number, and ReadWholeFile builds on it. PreadAll and PwriteAll loop until the whole range is
 * done. StampOf and IdentityOf reduce stat data to device, inode, size and times, and the path
 * helpers report errors without throwing.
 */
#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/AsciiCase.h"

namespace tolvane {

bool FileDescriptor::Close() {
    // An empty descriptor counts as closed; fd_ is cleared even when close fails, so it is never
    // closed twice.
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
        // A return of 0 means the file ended before `size` bytes were read, which also fails, with
        // errno left as it was.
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
        // A zero-byte write also fails, so the loop cannot spin forever.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool OpenedFile::NotRegular() const { return error == kNotRegularFile || error == EISDIR; }

std::string OpenedFile::Reason() const {
    if (Ok()) return "";
    return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

OpenedFile OpenRegularFile(const std::filesystem::path& path, int access) {
    OpenedFile file;
    auto kindError = [](mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFile; };
    // A look before opening: opening a device can have effects of its own (a tape rewinds).
    struct stat before {};
    // A failed stat does not stop here: a missing file is left for open to report with its own
    // errno.
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        file.error = kindError(before.st_mode);
        return file;
    }
    // Should a FIFO stand under the name by now, the open returns at once instead of waiting for
    // the other end, and the look at the open file refuses it.
    FileDescriptor fd(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        file.error = errno;
        return file;
    }
    if (::fstat(fd.get(), &file.info) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(file.info.st_mode)) {
        file.error = kindError(file.info.st_mode);
        return file;
    }
    // Reads and writes of a regular file never wait anyway; clear the flag all the same.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    file.fd = std::move(fd);
    return file;
}

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

FileStamp StampOf(const struct stat& info) {
    auto ns = [](const struct timespec& t) {
        // For example, 3 s and 500 ns become 3000000500.
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {IdentityOf(info), static_cast<std::int64_t>(info.st_size), ns(info.st_mtim),
            ns(info.st_ctim)};
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When no absolute form can be made, the path comes back as given, possibly relative.
    if (ec) return path;
    std::filesystem::path result = absolute.root_path();
    for (const std::filesystem::path& part : absolute.relative_path()) {
        if (part == ".") continue;
        // The path so far is resolved through symbolic links before stepping up, so for /a/l/..
        // with l pointing to /b/c the result is /b; when resolving fails, the parent is taken as
        // written.
        if (part == "..") {
            const std::filesystem::path real = std::filesystem::canonical(result, ec);
            result = (ec ? result : real).parent_path();
            continue;
        }
        result /= part;
    }
    return result;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, int* error) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        if (error) *error = file.error;
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    // Reading runs until read returns 0, not to a size taken beforehand, so bytes added meanwhile
    // are included.
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name) {
    std::error_code ec;
    const std::filesystem::path exact = folder / std::string(name);
    // The exact name is tried first, and the folder is listed only when it is missing; among
    // several case variants, the first one the listing yields wins, in no set order.
    if (std::filesystem::exists(exact, ec)) return exact;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (EqualsIgnoringAsciiCase(it->path().filename().string(), name)) return it->path();
    }
    return std::nullopt;
}

}  // namespace tolvane
