// Creating or replacing a file so that no failure and no kill ever leaves a half-written file
// under its name: the bytes go to a temporary file of the program's own in the target's folder,
// are flushed to disk, and the temporary file is renamed over the target in one step at the end.
// Until then the target (an earlier file of that name, if any) is untouched.
#pragma once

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
    System,            // creating, writing, flushing or renaming failed (`Reason()`)
};

class NewFile {
  public:
    // Prepares `target`. A target that is a symbolic link is followed, so the link stays and the
    // file it names is replaced (beside that file). The temporary file has a short name of its
    // own, never one made by lengthening the target's name, so any name the folder takes works.
    // Where the file system allows it the temporary file has no name at all until Commit(), so
    // that a kill leaves nothing behind. A target equal to `source` (same device and inode) is
    // refused before anything is created.
    explicit NewFile(const std::filesystem::path& target, FileIo& io = SystemFileIo(),
                     std::optional<FileIdentity> source = std::nullopt);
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

    // Flushes the temporary file to disk, gives it the target's permission bits (when a target
    // existed), renames it over the target and flushes the folder. False when a step failed; the
    // target is then as it was and the temporary file is gone.
    bool Commit();

  private:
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
