#include "common/NewFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace tolvane {
namespace {

// ".tolv" and six letters or digits: short, so that it fits in any folder that holds the target,
// and hidden from ordinary listings for the moment it exists.
constexpr std::string_view kTemporaryPrefix = ".tolv";
constexpr std::size_t kTemporaryLetters = 6;
constexpr char kTemporaryChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string TemporaryName() {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kTemporaryChars - 2);
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryLetters; ++i)
        name.push_back(kTemporaryChars[pick(random)]);
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters ||
        !name.starts_with(kTemporaryPrefix))
        return false;
    for (const char c : name.substr(kTemporaryPrefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

constexpr int kNameTries = 100;
// The kernel's own limit on the links followed in one lookup.
constexpr int kMaxLinks = 40;

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Locks a temporary file for as long as any descriptor of its open file stays open: a running
// writer's file is never taken for one a kill left behind. False only when another process holds
// it (a sweep that is about to remove it); a file system without such locks leaves the file
// unlocked, and then no sweep can lock it and remove it either.
bool HoldLocked(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Whether the folder holds `file` under a name other than a temporary one: a second name that a
// killed run left on a file it kept aside (an earlier recovery file linked under a temporary name
// until the new one was in place), whose bytes stay under that name when the temporary one goes.
bool KeptUnderAnotherName(int dirFd, const struct stat& file) {
    const int again = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (again < 0) return false;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(again));
    if (!dir) {
        ::close(again);
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryName(entry->d_name) || entry->d_ino != file.st_ino) continue;
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(named.st_mode) && IdentityOf(named) == IdentityOf(file))
            return true;
    }
    return false;
}

// Removes the temporary files of this program in `folder` that no process holds: left by a kill
// (or a power cut) between creating one and renaming it. Only regular files of the user's own
// are taken, with no other name or with one other name in the same folder that is not a
// temporary one (the bytes stay there), each only while the sweep holds its lock and sees that
// the name still leads to it. A writer that created a file under a name being swept finds it gone
// once it has its lock, and takes another name. Nothing here ever fails a write.
void SweepAbandonedTemporaries(const std::filesystem::path& folder) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;
    const int dirFd = ::dirfd(dir.get());
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTemporaryName(entry->d_name)) continue;
        // A look before opening: a device is never opened.
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != user || named.st_nlink > 2)
            continue;
        const FileDescriptor fd(
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat held {
        }, now{};
        if (::fstat(fd.get(), &held) == 0 &&
            ::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            IdentityOf(held) == IdentityOf(now) &&
            (held.st_nlink == 1 || (held.st_nlink == 2 && KeptUnderAnotherName(dirFd, held))))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

// Copies every extended attribute of `from` (the ACL is one) to the open file `to`, as far as the
// file systems and the program's rights allow; an attribute that cannot be read or set is left.
void CopyExtendedAttributes(const std::filesystem::path& from, int to) {
    std::vector<char> names;
    ssize_t listed = -1;
    for (int tries = 0; tries < 3 && listed < 0; ++tries) {
        const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
        if (size <= 0) return;
        names.resize(static_cast<std::size_t>(size));
        listed = ::llistxattr(from.c_str(), names.data(), names.size());
        if (listed < 0 && errno != ERANGE) return;  // ERANGE: one was added meanwhile
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(std::max<ssize_t>(listed, 0));) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0) continue;
        [[maybe_unused]] const int set =
            ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

}  // namespace

NewFile::NewFile(const std::filesystem::path& target, FileIo& io,
                 std::optional<FileIdentity> source)
    : io_(io), target_(target) {
    Prepare(source, 0666);
}

NewFile::NewFile(const std::filesystem::path& target, FileIo& io, const struct stat& copiedFrom)
    : io_(io), target_(target) {
    Prepare(IdentityOf(copiedFrom), copiedFrom.st_mode & 0777);
}

void NewFile::Prepare(std::optional<FileIdentity> source, mode_t mode) {
    if (!FollowLinks()) return;
    folder_ = FolderOf(target_);

    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail(NewFileFailure::TargetNotRegular, std::strerror(EISDIR));
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Fail(NewFileFailure::TargetNotRegular, "not a regular file");
            return;
        }
        if (source && IdentityOf(st) == *source) {
            Fail(NewFileFailure::TargetIsSource, "the target is the source file itself");
            return;
        }
        // A file the user made read-only is not replaced behind its back.
        if (::access(target_.c_str(), W_OK) != 0) {
            FailSystem(errno);
            return;
        }
        existing_ = st;
    } else if (errno != ENOENT) {
        FailSystem(errno);
        return;
    }

    SweepAbandonedTemporaries(folder_);
    // A replaced file's own bits are set at Commit().
    CreateTemporary(mode);
}

bool NewFile::FollowLinks() {
    for (int followed = 0;; ++followed) {
        struct stat link {};
        if (::lstat(target_.c_str(), &link) != 0) {
            const int error = errno;
            // A link that leads nowhere is not written through: the file would appear wherever
            // the link happens to point.
            if (error == ENOENT && followed > 0)
                return Fail(NewFileFailure::LinkRefused,
                            "a symbolic link that leads to no file is not written through");
            return error == ENOENT || FailSystem(error);
        }
        if (!S_ISLNK(link.st_mode)) return true;
        if (followed == kMaxLinks) return FailSystem(ELOOP);
        // The kernel's protected-symlinks rule: in a sticky world-writable folder (/tmp) a link
        // is followed only when it belongs to the user following it or to the folder's owner.
        // The rename below lands on the file the link names, past the kernel's own check, so the
        // rule is kept here.
        struct stat folder {};
        if (::stat(FolderOf(target_).c_str(), &folder) != 0) return FailSystem(errno);
        const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        if (shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
            return Fail(NewFileFailure::LinkRefused,
                        "a symbolic link in a sticky world-writable folder that belongs to neither "
                        "the user nor the folder's owner is not followed");
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(target_, ec);
        if (ec) return FailSystem(ec.value());
        // A relative link is read from its own folder, joined as text and resolved by the kernel.
        target_ =
            to.is_absolute() || target_.parent_path().empty() ? to : target_.parent_path() / to;
    }
}

bool NewFile::CreateTemporary(mode_t mode) {
    fd_ = FileDescriptor(io_.CreateUnnamed(folder_, mode));
    if (fd_.get() >= 0) {
        unnamed_ = true;
        HoldLocked(fd_.get());  // before it ever has a name
        return true;
    }
    // File systems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailSystem(errno);
    for (int i = 0; i < kNameTries; ++i) {
        const std::filesystem::path name = folder_ / TemporaryName();
        FileDescriptor fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return FailSystem(errno);
        }
        // A sweep in another run may have taken the file between its creation and the lock: it
        // is then gone (or going), and another name is taken.
        struct stat held {
        }, now{};
        if (!HoldLocked(fd.get()) || ::fstat(fd.get(), &held) != 0 || held.st_nlink == 0 ||
            ::lstat(name.c_str(), &now) != 0 || IdentityOf(held) != IdentityOf(now))
            continue;
        fd_ = std::move(fd);
        temporary_ = name;
        return true;
    }
    return FailSystem(EEXIST);
}

NewFile::~NewFile() {
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool NewFile::Fail(NewFileFailure failure, std::string reason) {
    failure_ = failure;
    reason_ = std::move(reason);
    // Removed while still locked, so that no sweep in another run sees it unheld.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    fd_.Close();
    return false;
}

bool NewFile::FailSystem(int error) { return Fail(NewFileFailure::System, std::strerror(error)); }

bool NewFile::GiveTemporaryName() {
    // Linking an unnamed file by its descriptor needs a capability that ordinary users lack; the
    // link through /proc does not.
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int i = 0; i < kNameTries; ++i) {
        const std::filesystem::path name = folder_ / TemporaryName();
        if (::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ((errno == ENOENT || errno == EPERM) &&
             ::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return FailSystem(errno);
}

void NewFile::KeepAttributesOf(const struct stat& replaced) {
    // The owner first (a change of owner clears the set-user-ID bit and a file's capabilities),
    // then the extended attributes, then the permission bits (an ACL sets group bits of its own).
    // What the file system or the program's rights do not allow (a FAT stick keeps no such
    // things) is left: the new file then has what any file the program makes has, which loses no
    // data.
    struct stat now {};
    if (::fstat(fd_.get(), &now) != 0) return;
    [[maybe_unused]] const int ownerSet =
        now.st_uid != replaced.st_uid || now.st_gid != replaced.st_gid
            ? ::fchown(fd_.get(), replaced.st_uid, replaced.st_gid)
            : 0;
    CopyExtendedAttributes(target_, fd_.get());
    [[maybe_unused]] const int modeSet = ::fchmod(fd_.get(), replaced.st_mode & 07777);
}

bool NewFile::Commit() {
    if (!Ok() || committed_) return false;
    if (existing_) KeepAttributesOf(*existing_);
    if (!io_.Sync(fd_.get())) return FailSystem(errno);
    if (unnamed_ && !GiveTemporaryName()) return false;
    // The lock stays on through a second descriptor until the rename is done, so that no sweep
    // takes the named file meanwhile.
    const FileDescriptor lockHolder(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    // Some file systems (NFS) report a failed delayed write only here.
    if (!fd_.Close()) return FailSystem(errno);
    if (!io_.Rename(temporary_, target_)) return FailSystem(errno);
    committed_ = true;
    temporary_.clear();
    // Make the rename itself durable. A folder that cannot be flushed changes nothing about the
    // outcome: one file or the other stands complete under the name either way.
    const FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    FileIo& io) {
    NewFile file(path, io);
    if (!file.Ok()) return {file.Failure(), file.Reason()};
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    if (!io.WriteAt(file.fd(), data, 0)) return {NewFileFailure::System, std::strerror(errno)};
    if (!file.Commit()) return {file.Failure(), file.Reason()};
    return {};
}

}  // namespace tolvane
