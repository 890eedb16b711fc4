// The shared pieces every writer stands on: a new file made beside its target and renamed, only
// regular files opened, and the writers' lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/FileLock.h"
#include "common/Files.h"
#include "common/NewFile.h"
#include "support/FaultyFileIo.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using test::FaultyFileIo;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(NewFile, ReplacesTheTargetOnlyWhenCompleteAndKeepsItsPermissionBits) {
    TempDir dir;
    const auto target = dir / "settings.ini";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::FolderListing(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST(NewFile, AFailureAtAnyStepLeavesTheEarlierFileAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(FaultyFileIo&)> fault;
    } cases[] = {
        {"write fails (full disk)",
         [](FaultyFileIo& io) {
             io.write = {1, true, ENOSPC};
         }},
        {"flush fails",
         [](FaultyFileIo& io) {
             io.sync = {1, true, EIO};
         }},
        {"rename fails",
         [](FaultyFileIo& io) {
             io.rename = {1, true, EACCES};
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir / "clip.TVN", "earlier generation");
        FaultyFileIo io;
        c.fault(io);
        const FileWriteResult r = WriteFileAtomically(dir / "clip.TVN", "new record", io);
        EXPECT_FALSE(r) << c.name;
        EXPECT_FALSE(r.reason.empty()) << c.name;
        EXPECT_EQ(ReadBytes(dir / "clip.TVN"), "earlier generation") << c.name;
        EXPECT_EQ(test::FolderListing(dir.path()), std::vector<std::string>{"clip.TVN"}) << c.name;
    }
}

TEST(NewFile, ALongNameGetsAShortTemporaryNameOfItsOwn) {
    TempDir dir;
    const std::string name =
        std::string(251, 'n') + ".TVN";  // 255 bytes, the longest a name can be
    std::vector<std::string> seen;
    struct Watcher : FileIo {
        std::vector<std::string>* seen;
        bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
            seen->push_back(from.filename().string());
            return FileIo::Rename(from, to);
        }
    } watcher;
    watcher.seen = &seen;
    ASSERT_TRUE(WriteFileAtomically(dir / name, "record", watcher));
    EXPECT_EQ(ReadBytes(dir / name), "record");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_LE(seen[0].size(), 12u);
    EXPECT_EQ(seen[0].rfind(".tolv", 0), 0u);
}

TEST(NewFile, ALinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real" / "tolvane.ini", "old");
    std::filesystem::create_symlink("real/tolvane.ini", dir / "tolvane.ini");
    ASSERT_TRUE(WriteFileAtomically(dir / "tolvane.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "tolvane.ini"));
    EXPECT_EQ(ReadBytes(dir / "real" / "tolvane.ini"), "new");
}

TEST(NewFile, RefusesATargetThatIsNoRegularFileOrIsTheSource) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "source.mpg", "source");
    std::filesystem::create_symlink("source.mpg", dir / "symlink.mpg");
    std::filesystem::create_hard_link(dir / "source.mpg", dir / "hardlink.mpg");
    const auto source = IdentityOf(dir / "source.mpg");
    struct Case {
        const char* name;
        NewFileFailure failure;
    } cases[] = {{"fifo", NewFileFailure::TargetNotRegular},
                 {"folder", NewFileFailure::TargetNotRegular},
                 {"source.mpg", NewFileFailure::TargetIsSource},
                 {"symlink.mpg", NewFileFailure::TargetIsSource},
                 {"hardlink.mpg", NewFileFailure::TargetIsSource}};
    for (const Case& c : cases) {
        const NewFile file(dir / c.name, SystemFileIo(), source);
        EXPECT_EQ(file.Failure(), c.failure) << c.name;
    }
    EXPECT_EQ(ReadBytes(dir / "source.mpg"), "source");
    EXPECT_EQ(
        test::FolderListing(dir.path()),
        (std::vector<std::string>{"fifo", "folder", "hardlink.mpg", "source.mpg", "symlink.mpg"}));
}

TEST(OpenRegularFile, RefusesAFifoAtOnceAndADeviceWithoutOpeningIt) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "f.mpg").c_str(), 0644), 0);
    for (const int access : {O_RDONLY, O_RDWR}) {
        const auto start = std::chrono::steady_clock::now();
        const OpenedFile fifo = OpenRegularFile(dir / "f.mpg", access);
        EXPECT_FALSE(fifo.Ok());
        EXPECT_TRUE(fifo.NotRegular());
        EXPECT_EQ(fifo.Reason(), "not a regular file");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    EXPECT_TRUE(OpenRegularFile("/dev/null", O_RDWR).NotRegular());
    EXPECT_TRUE(OpenRegularFile(dir.path(), O_RDONLY).NotRegular());
    EXPECT_EQ(OpenRegularFile(dir / "missing", O_RDONLY).error, ENOENT);
    WriteBytes(dir / "real.mpg", "x");
    const OpenedFile real = OpenRegularFile(dir / "real.mpg", O_RDWR);
    ASSERT_TRUE(real.Ok());
    EXPECT_EQ(::fcntl(real.fd.get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FileLock, ASecondWriterWaitsBrieflyThenGivesUpOrGetsTheFile) {
    TempDir dir;
    WriteBytes(dir / "s.mpg", "stream");
    OpenedFile first = OpenRegularFile(dir / "s.mpg", O_RDWR);
    const OpenedFile second = OpenRegularFile(dir / "s.mpg", O_RDWR);
    ASSERT_EQ(LockFile(first.fd.get(), LockKind::Exclusive), LockResult::Locked);
    std::string reason;
    EXPECT_EQ(
        LockFile(second.fd.get(), LockKind::Exclusive, std::chrono::milliseconds(50), &reason),
        LockResult::Busy);
    EXPECT_EQ(reason, "another process is using the file");
    EXPECT_EQ(LockFile(second.fd.get(), LockKind::Shared, std::chrono::milliseconds(50)),
              LockResult::Busy);

    // The holder lets go during the wait: the second writer gets the file.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.fd.Close();
    });
    EXPECT_EQ(LockFile(second.fd.get(), LockKind::Exclusive, std::chrono::seconds(5)),
              LockResult::Locked);
    release.join();
}

}  // namespace
}  // namespace tolvane
