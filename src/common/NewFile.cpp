#include "common/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace tolvane {
namespace {

// ".tolv" and six letters or digits: short, so that it fits in any folder that holds the target,
// and hidden from ordinary listings for the moment it exists.
std::string TemporaryName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = ".tolv";
    for (int i = 0; i < 6; ++i) name.push_back(kChars[pick(random)]);
    return name;
}

constexpr int kNameTries = 100;

}  // namespace

NewFile::NewFile(const std::filesystem::path& target, FileIo& io,
                 std::optional<FileIdentity> source)
    : io_(io), target_(target) {
    // A symbolic link stays a link: the file it names is replaced.
    struct stat link {};
    if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    folder_ = target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();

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

    // New files get 0666 less the umask; a replaced file's own bits are set at Commit().
    const mode_t mode = 0666;
    fd_ = FileDescriptor(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (fd_.get() >= 0) {
        unnamed_ = true;
        return;
    }
    // File systems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        FailSystem(errno);
        return;
    }
    for (int i = 0; i < kNameTries; ++i) {
        const std::filesystem::path name = folder_ / TemporaryName();
        fd_ = FileDescriptor(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd_.get() >= 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST) break;
    }
    FailSystem(errno);
}

NewFile::~NewFile() {
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool NewFile::Fail(NewFileFailure failure, std::string reason) {
    failure_ = failure;
    reason_ = std::move(reason);
    fd_.Close();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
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

bool NewFile::Commit() {
    if (!Ok() || committed_) return false;
    if (existing_) {
        // The replaced file's permission bits and owner, where the file system and the program's
        // rights allow them (a FAT stick keeps no such things); otherwise the new file has those
        // of any file the program makes, which loses no data.
        struct stat now {};
        if (::fstat(fd_.get(), &now) == 0) {
            const mode_t mode = existing_->st_mode & 07777;
            [[maybe_unused]] const int modeSet =
                (now.st_mode & 07777) != mode ? ::fchmod(fd_.get(), mode) : 0;
            [[maybe_unused]] const int ownerSet =
                now.st_uid != existing_->st_uid || now.st_gid != existing_->st_gid
                    ? ::fchown(fd_.get(), existing_->st_uid, existing_->st_gid)
                    : 0;
        }
    }
    if (!io_.Sync(fd_.get())) return FailSystem(errno);
    if (unnamed_ && !GiveTemporaryName()) return false;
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
