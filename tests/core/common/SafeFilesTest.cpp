// The shared pieces every writer stands on: a new file made beside its target and renamed, only
// regular files opened, and the writers' lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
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

// The file is written over after a chmod to 0640; the replacement must keep that mode, and the
// listing shows that no temporary file stayed beside it.
TEST(NewFile, ReplacesTheTargetOnlyWhenCompleteAndKeepsItsPermissionBits) {
    TempDir dir;
    const auto target = dir / "settings.ini";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::FolderListing(dir.path()), std::vector<std::string>{"settings.ini"});
}

// Each case arms one FaultyFileIo operation to fail with the given errno. Whichever step fails,
// the result must be false with a reason, the old bytes must remain, and the folder must hold only
// the original name.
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
    // With a temporary file that has no name until it is complete, and with a named one (where
    // the file system cannot make files without a name).
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            TempDir dir;
            WriteBytes(dir / "clip.TVN", "earlier generation");
            FaultyFileIo io;
            io.unnamedFiles = unnamed;
            c.fault(io);
            const FileWriteResult r = WriteFileAtomically(dir / "clip.TVN", "new record", io);
            EXPECT_FALSE(r) << c.name << unnamed;
            EXPECT_FALSE(r.reason.empty()) << c.name;
            EXPECT_EQ(ReadBytes(dir / "clip.TVN"), "earlier generation") << c.name << unnamed;
            EXPECT_EQ(test::FolderListing(dir.path()), std::vector<std::string>{"clip.TVN"})
                << c.name << unnamed;
        }
    }
}

// A 255-byte target name leaves no room for a suffix, so the temporary file must get a name of its
// own. The Watcher must see exactly one rename, whose source is at most 12 bytes and starts with
// ".tolv".
TEST(NewFile, ALongNameGetsAShortTemporaryNameOfItsOwn) {
    TempDir dir;
    const std::string name =
        std::string(251, 'n') + ".TVN";  // 255 bytes, the longest a name can be
    std::vector<std::string> seen;
    // Records the file name each rename moves from, then lets the base FileIo do the rename. seen
    // is set after construction and must point at the vector before the write starts.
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
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(seen[0].rfind(".tolv", 0), 0u);
}

// The write goes through the link into real/tolvane.ini; the link itself is not turned into a
// regular file.
TEST(NewFile, ALinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real" / "tolvane.ini", "old");
    std::filesystem::create_symlink("real/tolvane.ini", dir / "tolvane.ini");
    ASSERT_TRUE(WriteFileAtomically(dir / "tolvane.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "tolvane.ini"));
    EXPECT_EQ(ReadBytes(dir / "real" / "tolvane.ini"), "new");
}

TEST(NewFile, ALinkIsFollowedAsTheKernelResolvesItButNeverWhenItLeadsNowhere) {
    TempDir dir;
    std::filesystem::create_directories(dir / "sub" / "inner");
    std::filesystem::create_directory_symlink("sub/inner", dir / "lnk");
    WriteBytes(dir / "sub" / "t.ini", "old");
    WriteBytes(dir / "t.ini", "the file the text would name");
    // "lnk/.." is "sub", where the link leads, not the folder the link stands in.
    std::filesystem::create_symlink("lnk/../t.ini", dir / "rel.ini");
    // chain.ini reaches the same file through two links. dangling.ini and nofolder.ini name a
    // missing file and a missing folder, and both must be refused with LinkRefused rather than
    // creating anything.
    std::filesystem::create_symlink("rel.ini", dir / "chain.ini");
    std::filesystem::create_symlink("missing.ini", dir / "dangling.ini");
    std::filesystem::create_symlink("nowhere/x.ini", dir / "nofolder.ini");
    const struct {
        const char* name;
        NewFileFailure failure;
    } cases[] = {{"rel.ini", NewFileFailure::None},
                 {"chain.ini", NewFileFailure::None},
                 {"dangling.ini", NewFileFailure::LinkRefused},
                 {"nofolder.ini", NewFileFailure::LinkRefused}};
    for (const auto& c : cases) {
        const FileWriteResult r = WriteFileAtomically(dir / c.name, c.name);
        EXPECT_EQ(r.failure, c.failure) << c.name << ": " << r.reason;
        if (c.failure == NewFileFailure::None)
            EXPECT_EQ(ReadBytes(dir / "sub" / "t.ini"), c.name);
        else
            EXPECT_NE(r.reason.find("leads to no file"), std::string::npos) << r.reason;
        // Whether the link was followed or refused, it is left as a link.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.name));
    }
    EXPECT_EQ(ReadBytes(dir / "t.ini"), "the file the text would name");
    // Neither missing.ini nor a nowhere folder appears, and no temporary file stays behind.
    EXPECT_EQ(test::FolderListing(dir.path()),
              (std::vector<std::string>{"chain.ini", "dangling.ini", "lnk", "nofolder.ini",
                                        "rel.ini", "sub", "t.ini"}));
}

// The kernel's protected-symlinks rule, kept by the program itself: in a sticky world-writable
// folder a link is followed only when it belongs to the user or to the folder's owner.
TEST(NewFile, InASharedStickyFolderOnlyTheUsersOrTheFolderOwnersLinkIsFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users can only be made as root";
    // Two user IDs other than 0, used below as owners of the folder or of the link.
    constexpr uid_t kOther = 65534, kThird = 65533;
    // A link is refused only when the folder is both sticky and world-writable and the link
    // belongs neither to the user (root here) nor to the folder's owner. Dropping either the
    // sticky bit or the world-write bit gets the link followed.
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"shared folder, the user's own link", 01777, 0, 0, true},
        {"shared folder, another user's link", 01777, 0, kOther, false},
        {"shared folder of that user, its owner's link", 01777, kOther, kOther, true},
        {"shared folder of another user, a third user's link", 01777, kOther, kThird, false},
        {"sticky folder not world-writable", 01775, 0, kOther, true},
        {"world-writable folder not sticky", 0777, 0, kOther, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteBytes(dir / "only-root.txt", "secret");
        const auto pub = dir / "pub";
        std::filesystem::create_directory(pub);
        ASSERT_EQ(::chown(pub.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(pub.c_str(), c.folderMode), 0);
        // The link in pub points out to only-root.txt; lchown changes the owner of the link
        // itself, not of the file it names.
        std::filesystem::create_symlink("../only-root.txt", pub / "v.TVN");
        ASSERT_EQ(::lchown((pub / "v.TVN").c_str(), c.linkOwner, c.linkOwner), 0);

        const FileWriteResult r = WriteFileAtomically(pub / "v.TVN", "record");
        EXPECT_EQ(static_cast<bool>(r), c.followed) << c.name << ": " << r.reason;
        // A refused link leaves the file it points at untouched.
        EXPECT_EQ(ReadBytes(dir / "only-root.txt"), c.followed ? "record" : "secret") << c.name;
        if (!c.followed) {
            EXPECT_EQ(r.failure, NewFileFailure::LinkRefused) << c.name;
            EXPECT_NE(r.reason.find("sticky world-writable"), std::string::npos) << r.reason;
        }
        EXPECT_EQ(test::FolderListing(pub), std::vector<std::string>{"v.TVN"}) << c.name;
    }
}

// Temporary files of the program's own that no process holds (a kill left them) go with the next
// file made in their folder; a running writer's (locked from the moment it has a name) and any
// file that only looks like one stay.
TEST(NewFile, AnAbandonedTemporaryFileIsSweptAndAHeldOneKept) {
    TempDir dir;
    FaultyFileIo named;  // named temporary files, as where files without a name cannot be made
    named.unnamedFiles = false;
    // Constructed but not committed, this NewFile stands for a writer that is still running while
    // the sweep happens.
    NewFile running(dir / "a.mpg", named);
    ASSERT_TRUE(running.Ok());
    const std::vector<std::string> runningName = test::FolderListing(dir.path());
    ASSERT_EQ(runningName.size(), 1u);
    {
        // flock locks belong to the open file description, so a second open of the same file
        // conflicts even within this process. Failing to lock here shows the temporary file is
        // locked already.
        const FileDescriptor other(::open((dir / runningName[0]).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "not locked";
    }

    // The rows give the name rule: ".tolv" at the very start, then exactly six lowercase letters
    // or digits. Uppercase, five or seven characters, or any prefix keep a file.
    const struct {
        const char* name;
        bool swept;
    } cases[] = {
        {".tolvabc123", true},  {".tolv0z9y8x", true},   {".tolvABC123", false},
        {".tolvabc12", false},  {".tolvabc1234", false}, {"x.tolvabc123", false},
        {".tolvheld00", false},  // held by a process (this one)
        {".tolvhard00", true},   // its other name in the folder keeps the bytes
        {".tolvhard01", false},  // its other name lies in another folder
        {".tolvlink00", false},  // a link
        {".tolvfifo00", false},  // not a regular file (and never waited on)
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // The .tolvhard names are skipped here and made after the loop, because their link sources
        // (x.tolvabc123 and elsewhere/kept.mpg) must exist first.
        if (name == ".tolvlink00")
            std::filesystem::create_symlink("x.tolvabc123", dir / name);
        else if (name == ".tolvfifo00")
            ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
        else if (name.rfind(".tolvhard", 0) != 0)
            WriteBytes(dir / name, "left behind");
    }
    std::filesystem::create_hard_link(dir / "x.tolvabc123", dir / ".tolvhard00");
    std::filesystem::create_directory(dir / "elsewhere");
    WriteBytes(dir / "elsewhere" / "kept.mpg", "kept");
    std::filesystem::create_hard_link(dir / "elsewhere" / "kept.mpg", dir / ".tolvhard01");
    // This descriptor keeps .tolvheld00 locked until the test ends, as a live writer would.
    const FileDescriptor held(::open((dir / ".tolvheld00").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

    // Making a new file in the folder is what triggers the sweep.
    ASSERT_TRUE(WriteFileAtomically(dir / "b.mpg", "b"));
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir / c.name)), !c.swept)
            << c.name;
    // The running writer's file was left alone: it still completes.
    EXPECT_TRUE(named.WriteAt(running.fd(), std::span<const std::uint8_t>(), 0));
    ASSERT_TRUE(running.Commit());
    EXPECT_TRUE(std::filesystem::exists(dir / "a.mpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / runningName[0]));
}

// A copy takes the source's bits less the umask, with the set-user-ID bit dropped: 04755 under 022
// gives 0755, and 0640 under 077 gives 0600.
TEST(NewFile, ACopyTakesItsSourcesPermissionBitsLessTheUmaskAndAReplacedFileKeepsItsOwn) {
    const struct {
        mode_t source;
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {0600, 022, 0600}, {0666, 022, 0644},
        {0640, 077, 0600}, {04755, 022, 0755},  // no set-user-ID bit on a copy
        {0444, 0, 0444},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            TempDir dir;
            WriteBytes(dir / "source.mpg", "source");
            ASSERT_EQ(::chmod((dir / "source.mpg").c_str(), c.source), 0);
            struct stat source {};
            ASSERT_EQ(::stat((dir / "source.mpg").c_str(), &source), 0);
            FaultyFileIo io;
            io.unnamedFiles = unnamed;
            // umask is process-wide, so it is changed only around the construction and put back
            // before the copy is examined.
            const mode_t before = ::umask(c.umask);
            {
                NewFile copy(dir / "copy.mpg", io, source);
                ASSERT_TRUE(copy.Ok());
                EXPECT_TRUE(copy.Commit());
            }
            ::umask(before);
            struct stat made {};
            ASSERT_EQ(::stat((dir / "copy.mpg").c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, c.expected) << std::oct << c.source << " " << c.umask;

            // Made again over the first copy of another mode: the copy keeps its own bits.
            ASSERT_EQ(::chmod((dir / "copy.mpg").c_str(), 0604), 0);
            {
                // This second NewFile replaces a file of mode 0604 and must keep 0604 rather than
                // take the source's bits again.
                NewFile again(dir / "copy.mpg", io, source);
                ASSERT_TRUE(again.Ok());
                EXPECT_TRUE(again.Commit());
            }
            ASSERT_EQ(::stat((dir / "copy.mpg").c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, 0604u);
        }
    }
}

// An ACL as the kernel stores it: version 2, then (tag, permissions, id) entries in tag order.
std::string AclGranting(uid_t user) {
    std::string acl;
    // Appends the value's low bytes, least significant first. Each entry is 2 + 2 + 4 bytes, so
    // the ACL is 4 + 5 × 8 = 44 bytes.
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    };
    put(2, 4);
    entry(0x01, 6, 0xFFFFFFFF);  // owner
    entry(0x02, 6, user);        // the named user
    entry(0x04, 4, 0xFFFFFFFF);  // owning group
    entry(0x10, 6, 0xFFFFFFFF);  // mask
    entry(0x20, 4, 0xFFFFFFFF);  // others
    return acl;
}

// Reads into a 256-byte buffer; a missing attribute, or one longer than the buffer, gives nullopt.
std::optional<std::string> Attribute(const std::filesystem::path& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

TEST(NewFile, AReplacedFileKeepsItsExtendedAttributesAndAcl) {
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        const auto target = dir / "out.mpg";
        WriteBytes(target, "old");
        // Both attributes are set on the old file, and the test is skipped where the file system
        // takes neither one.
        if (::setxattr(target.c_str(), "user.x", "1", 1, 0) != 0)
            GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
        const std::string acl = AclGranting(1234);
        if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
        // The ACL is read back rather than compared with the built string, so the check needs only
        // what the kernel stored to survive.
        const auto aclBefore = Attribute(target, "system.posix_acl_access");
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        FaultyFileIo io;
        io.unnamedFiles = unnamed;
        ASSERT_TRUE(WriteFileAtomically(target, "new", io));
        EXPECT_EQ(ReadBytes(target), "new");
        EXPECT_EQ(Attribute(target, "user.x"), "1") << unnamed;
        EXPECT_EQ(Attribute(target, "system.posix_acl_access"), aclBefore) << unnamed;
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    }
}

// Refusal goes by the file's identity: source.mpg, a link to it and a hard link to it are all
// TargetIsSource. A FIFO or a folder is TargetNotRegular, and neither refusal changes the source
// or leaves a file behind.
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
        // Only the constructor runs; Failure() reports what it found without any Commit.
        const NewFile file(dir / c.name, SystemFileIo(), source);
        EXPECT_EQ(file.Failure(), c.failure) << c.name;
    }
    EXPECT_EQ(ReadBytes(dir / "source.mpg"), "source");
    EXPECT_EQ(
        test::FolderListing(dir.path()),
        (std::vector<std::string>{"fifo", "folder", "hardlink.mpg", "source.mpg", "symlink.mpg"}));
}

// Opening a FIFO for reading would normally block until a writer appears, so the one-second bound
// shows the FIFO is refused without waiting. /dev/null and a folder are refused as not regular
// too.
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
    // A missing file is an open error, kept in error as ENOENT, rather than a refusal as not
    // regular.
    EXPECT_EQ(OpenRegularFile(dir / "missing", O_RDONLY).error, ENOENT);
    WriteBytes(dir / "real.mpg", "x");
    const OpenedFile real = OpenRegularFile(dir / "real.mpg", O_RDWR);
    ASSERT_TRUE(real.Ok());
    // The descriptor returned for a regular file must not carry O_NONBLOCK, so reads and writes on
    // it behave normally.
    EXPECT_EQ(::fcntl(real.fd.get(), F_GETFL) & O_NONBLOCK, 0);
}

// Two separate opens of one file compete for its lock. While the first holds it exclusively, the
// second gets Busy after a 50 ms wait for either kind of lock, with the reason text filled in.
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
        // Sleeping 100 ms outlasts the 50 ms waits above but ends well inside the 5-second wait
        // below.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.fd.Close();
    });
    // Closing first drops its lock; LockFile picks the lock up during its wait and returns Locked.
    EXPECT_EQ(LockFile(second.fd.get(), LockKind::Exclusive, std::chrono::seconds(5)),
              LockResult::Locked);
    // The thread is joined before the test ends, because it uses first by reference.
    release.join();
}

}  // namespace
}  // namespace tolvane
