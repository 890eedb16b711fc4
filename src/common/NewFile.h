// Creating or replacing a file so that no failure and no kill ever leaves a half-written file
// under its name: the bytes go to a temporary file of the program's own in the target's folder,
// are flushed to disk, and the temporary file is renamed over the target in one step at the end.
// Until then the target (an earlier file of that name, if any) is untouched. The temporary file
// is held locked while it exists; one that a kill left behind (no process holds it) is removed by
// the next NewFile in its folder.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/FileIo.h"
#include "common/Files.h"

namespace tolvane {

enum class NewFileFailure {
    None,
    TargetNotRegular,  // a FIFO, device, socket or folder stands under the target's name
    TargetIsSource,    // the target is the file the new one is made from (by any link or path)
    LinkRefused,       // the target is a symbolic link that is not followed (`Reason()`): one that
                       // leads to no file, or one in a sticky world-writable folder that belongs
                       // to neither the user nor the folder's owner
    System,            // creating, writing, flushing or renaming failed (`Reason()`)
};

class NewFile {
  public:
    // Prepares `target`. A target that is a symbolic link is followed (a chain of them too), so
    // the link stays and the file it names is replaced (beside that file); but only where the
    // kernel's protected-symlinks rule would follow it, and never when it leads to no file (then
    // LinkRefused). The path is left to the kernel: ".." in it or in a link means what the kernel
    // makes of it. The temporary file has a short name of its own, never one made by lengthening
    // the target's name, so any name the folder takes works. Where the file system allows it the
    // temporary file has no name at all until Commit(), so that a kill leaves nothing behind. A
    // target equal to `source` (same device and inode) is refused before anything is created.
    // A new file gets 0666 less the umask.
    explicit NewFile(const std::filesystem::path& target, FileIo& io = SystemFileIo(),
                     std::optional<FileIdentity> source = std::nullopt);
    // A copy of the file `copiedFrom` describes: refused when the target is that file; a new
    // file gets its permission bits less the umask (set-user-ID and set-group-ID dropped), as a
    // copy by cp does.
    NewFile(const std::filesystem::path& target, FileIo& io, const struct stat& copiedFrom);
    ~NewFile();  // removes the temporary file unless it was committed
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool Ok() const { return failure_ == NewFileFailure::None; }
    NewFileFailure Failure() const { return failure_; }
    // The system's text for the failure ("" while Ok()).
    const std::string& Reason() const { return reason_; }
    // The temporary file, open for reading and writing.
    int fd() const { return fd_.get(); }
    FileIo& Io() const { return io_; }
    // The file that Commit() replaces (the target, or the file its link names).
    const std::filesystem::path& Target() const { return target_; }

    // Flushes the temporary file to disk, gives it the replaced file's owner, extended
    // attributes (its ACL among them) and permission bits (when a target existed, as far as the
    // file system allows), renames it over the target and flushes the folder. False when a step
    // failed; the target is then as it was and the temporary file is gone.
    bool Commit();

  private:
    void Prepare(std::optional<FileIdentity> source, mode_t mode);
    bool FollowLinks();
    bool CreateTemporary(mode_t mode);
    void KeepAttributesOf(const struct stat& replaced);
    bool Fail(NewFileFailure failure, std::string reason);
    bool FailSystem(int error);
    bool GiveTemporaryName();

    FileIo& io_;
    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path temporary_;  // the temporary file's name once it has one
    FileDescriptor fd_{-1};
    bool unnamed_ = false;  // made with O_TMPFILE: no name until Commit()
    std::optional<struct stat> existing_;
    bool committed_ = false;
    NewFileFailure failure_ = NewFileFailure::None;
    std::string reason_;
};

// Replaces `path` with `bytes` through a NewFile. An existing file keeps its permission bits.
struct FileWriteResult {
    NewFileFailure failure = NewFileFailure::None;
    std::string reason;
    explicit operator bool() const { return failure == NewFileFailure::None; }
};
FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    FileIo& io = SystemFileIo());

}  // namespace tolvane
