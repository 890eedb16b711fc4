// Where the command line's outputs land: only where the user meant, whatever links, "..", other
// users and signals do. Real files in a temporary folder, the commands run as the user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr const char* kBadFileName = "ファイル名が不正です。";

// A real Video-CD stream without its audio padding pack (what `pad` is for).
std::string WithoutAudioPaddingPack() {
    std::string bytes = ReadBytes(Fixture("mplex-vcd.mpg"));
    bytes.erase(2324, 2324);
    return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool CanTrace() {
    return std::system("strace -qq -o /dev/null -e trace=none true >/dev/null 2>&1") == 0;
}

// Runs `command` (a shell line), its stderr into `err`; the exit status.
int RunShell(const std::string& command, const fs::path& err) {
    const int status = std::system((command + " 2>'" + err.string() + "' >/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Row: another user's link in a sticky world-writable folder names a file only root may write.
TEST(OutputNames, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a second user with setpriv";
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((asNobody + "true").c_str()) != 0) GTEST_SKIP() << "setpriv does not run";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all & ~fs::perms::others_write &
                                    ~fs::perms::group_write);  // the second user may look in
    const auto pub = dir / "pub";
    fs::create_directory(pub);
    fs::permissions(pub, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(dir / "secret");
    const auto secret = dir / "secret" / "only-root.txt";
    WriteBytes(secret, "only root writes this");
    WriteBytes(pub / "v.mpg", ReadBytes(Fixture("mplex-vcd.mpg")));
    WriteBytes(pub / "p.mpg", WithoutAudioPaddingPack());
    for (const char* planted : {"v.TVN", "p_Tolv.MPG", "d.mpg", "r.txt"})
        ASSERT_EQ(std::system((asNobody + "ln -s ../secret/only-root.txt '" +
                               (pub / planted).string() + "'")
                                  .c_str()),
                  0);

    const struct {
        std::vector<std::string> args;
        fs::path file;    // the file the failure line names
        std::string err;  // the start of its message
    } cases[] = {
        {{"write", (pub / "v.mpg").string(), "--fps", "25.000"},
         pub / "v.mpg",
         "\"" + (pub / "v.TVN").string() + "\"の書き込みに失敗しました。"},
        {{"pad", (pub / "p.mpg").string()},
         pub / "p.mpg",
         std::string("ファイルの書き込みに失敗しました。") + kBadFileName},
        {{"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(), (pub / "d.mpg").string()},
         pub / "d.mpg",
         kBadFileName},
        {{"gop", (pub / "v.mpg").string(), "-o", (pub / "r.txt").string()},
         pub / "r.txt",
         kBadFileName},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err.rfind(FailureLine(c.file.string(), c.err), 0), 0u) << r.err;
        EXPECT_TRUE(Contains(r.err, "sticky world-writable")) << r.err;
        EXPECT_EQ(ReadBytes(secret), "only root writes this") << c.args[0];
    }
    EXPECT_TRUE(ReadBytes(pub / "v.mpg") == ReadBytes(Fixture("mplex-vcd.mpg")));
    EXPECT_EQ(FolderListing(pub), (std::vector<std::string>{"d.mpg", "p.mpg", "p_Tolv.MPG", "r.txt",
                                                            "v.TVN", "v.mpg"}));
}

// Row: ".." after a link is the parent of the folder the link leads to.
TEST(OutputNames, DotDotAfterALinkIsWhereTheKernelTakesIt) {
    TempDir dir;
    fs::create_directories(dir / "real" / "dir");
    fs::create_directory_symlink("real/dir", dir / "lnk");
    const std::string stream = ReadBytes(Fixture("mplex-vcd.mpg"));
    WriteBytes(dir / "real" / "g.mpg", stream);
    WriteBytes(dir / "g.mpg", "a file the text would name");
    const std::string named = (dir / "lnk" / ".." / "g.mpg").string();

    // The report would replace the very stream it describes.
    const CliResult refused = RunCli({"gop", named, "-o", (dir / "real" / "g.mpg").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, FailureLine((dir / "real" / "g.mpg").string(),
                                       std::string(kBadFileName) + ": REPORT is FILE itself\n"));
    EXPECT_TRUE(ReadBytes(dir / "real" / "g.mpg") == stream);

    // The report names the file read.
    const CliResult report = RunCli({"gop", named});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_TRUE(Contains(
        report.out, "File Name : " + (fs::canonical(dir.path()) / "real/g.mpg").string() + "\n"))
        << report.out.substr(report.out.rfind("File Name"), 200);

    // A new file named through the link lands beside the folder it leads to.
    const CliResult dat = RunCli({"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(),
                                  (dir / "lnk" / ".." / "d.mpg").string()});
    EXPECT_EQ(dat.exitCode, 0) << dat.err;
    EXPECT_TRUE(fs::exists(dir / "real" / "d.mpg"));
    EXPECT_EQ(ReadBytes(dir / "g.mpg"), "a file the text would name");
    EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"g.mpg", "lnk", "real"}));
}

// Row: Ctrl-C or SIGTERM during `pad` leaves no temporary file and an earlier copy whole.
TEST(OutputNames, AnInterruptedPadLeavesNothingBehind) {
    if (!CanTrace()) GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char* signal;
        int exitCode;
    } cases[] = {{"INT", 130}, {"TERM", 143}};
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            TempDir dir;
            WriteBytes(dir / "p.mpg", WithoutAudioPaddingPack());
            WriteBytes(dir / "p_Tolv.MPG", "an earlier copy");
            // The signal comes while the copy is being written (at its first copied range).
            const std::string command =
                std::string(unnamed ? "" : "TOLVANE_NAMED_TEMPORARY_FILES=1 ") +
                "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
                "-e trace=copy_file_range,pwrite64 -e inject=copy_file_range,pwrite64:signal=" +
                c.signal + ":when=1 " + TOLVANE_CLI_PATH + " pad '" + (dir / "p.mpg").string() +
                "'";
            EXPECT_EQ(RunShell(command, dir / "err"), c.exitCode) << c.signal << unnamed;
            const std::string err = ReadBytes(dir / "err");
            EXPECT_EQ(err, "tolvane-cli pad: interrupted, nothing written\n");
            fs::remove(dir / "err");
            EXPECT_EQ(ReadBytes(dir / "p_Tolv.MPG"), "an earlier copy");
            EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"p.mpg", "p_Tolv.MPG"}))
                << c.signal << unnamed;
        }
    }
}

// Row: converting onto an earlier output keeps that file's extended attributes and ACL.
TEST(OutputNames, AReplacedOutputKeepsItsExtendedAttributesAndAcl) {
    TempDir dir;
    const auto out = dir / "out.mpg";
    WriteBytes(out, "an earlier conversion");
    if (::setxattr(out.c_str(), "user.x", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    // user 1234 may read and write it (owner rw, user 1234 rw, group r, mask rw, others none).
    std::string acl;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : {std::tuple{0x01u, 6u, 0xFFFFFFFFu},
                                        {0x02u, 6u, 1234u},
                                        {0x04u, 4u, 0xFFFFFFFFu},
                                        {0x10u, 6u, 0xFFFFFFFFu},
                                        {0x20u, 0u, 0xFFFFFFFFu}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    if (::setxattr(out.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    const auto read = [&](const char* name) {
        std::string value(256, '\0');
        const ssize_t n = ::getxattr(out.c_str(), name, value.data(), value.size());
        value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return value;
    };
    const std::string aclBefore = read("system.posix_acl_access");

    const CliResult r = RunCli({"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    EXPECT_EQ(read("user.x"), "1");
    EXPECT_EQ(read("system.posix_acl_access"), aclBefore);
}

// Row: a copy of a private stream is private.
TEST(OutputNames, ANewCopyTakesItsSourcesPermissionBits) {
    TempDir dir;
    WriteBytes(dir / "p.mpg", WithoutAudioPaddingPack());
    WriteBytes(dir / "v.DAT", ReadBytes(Fixture("ffmpeg-ntsc-vcd.DAT")));
    for (const char* name : {"p.mpg", "v.DAT"}) ASSERT_EQ(::chmod((dir / name).c_str(), 0600), 0);
    const mode_t umask = ::umask(022);
    const CliResult pad = RunCli({"pad", (dir / "p.mpg").string()});
    const CliResult dat = RunCli({"dat2mpg", (dir / "v.DAT").string(), (dir / "v.mpg").string()});
    ::umask(umask);
    ASSERT_EQ(pad.exitCode, 0) << pad.err;
    ASSERT_EQ(dat.exitCode, 0) << dat.err;
    for (const char* name : {"p_Tolv.MPG", "v.mpg"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
}

// Row: an output name that is a link leading nowhere is not written through, as cp refuses to.
TEST(OutputNames, ADanglingLinkIsNotWrittenThrough) {
    TempDir dir;
    WriteBytes(dir / "p.mpg", WithoutAudioPaddingPack());
    WriteBytes(dir / "s.mpg", ReadBytes(Fixture("mplex-vcd.mpg")));
    for (const char* link : {"p_Tolv.MPG", "d.mpg", "r.txt"})
        fs::create_symlink("missing", dir / link);
    const struct {
        std::vector<std::string> args;
        fs::path file;    // the file the failure line names
        std::string err;  // the start of its message
    } cases[] = {
        {{"pad", (dir / "p.mpg").string()},
         dir / "p.mpg",
         std::string("ファイルの書き込みに失敗しました。") + kBadFileName},
        {{"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(), (dir / "d.mpg").string()},
         dir / "d.mpg",
         kBadFileName},
        {{"gop", (dir / "s.mpg").string(), "-o", (dir / "r.txt").string()},
         dir / "r.txt",
         kBadFileName},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_EQ(r.err.rfind(FailureLine(c.file.string(), c.err), 0), 0u) << r.err;
        EXPECT_TRUE(Contains(r.err, "leads to no file")) << r.err;
    }
    EXPECT_EQ(FolderListing(dir.path()),
              (std::vector<std::string>{"d.mpg", "p.mpg", "p_Tolv.MPG", "r.txt", "s.mpg"}));
}

// Row: no command creates folders, whether it then fails or not.
TEST(OutputNames, NoCommandCreatesFolders) {
    TempDir dir;
    WriteBytes(dir / "s.mpg", ReadBytes(Fixture("mplex-vcd.mpg")));
    const auto deep = dir / "n" / "a" / "b";
    const struct {
        std::vector<std::string> args;
        fs::path file;    // the file the failure line names
        std::string err;  // the start of its message
    } cases[] = {
        {{"gop", (dir / "missing.mpg").string(), "-o", (deep / "r.txt").string()},
         dir / "missing.mpg",
         std::string(kBadFileName) + ": No such file or directory"},
        {{"gop", (dir / "s.mpg").string(), "-o", (deep / "r.txt").string()},
         deep / "r.txt",
         "テンポラリファイルに書き込みができません。: No such file or directory"},
        {{"dat2mpg", Fixture("ffmpeg-ntsc-vcd.DAT").string(), (deep / "d.mpg").string()},
         deep / "d.mpg",
         "ファイルの書き込みに失敗しました。: No such file or directory"},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_EQ(r.err.rfind(FailureLine(c.file.string(), c.err), 0), 0u) << r.err;
        EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"s.mpg"});
    }
}

}  // namespace
}  // namespace tolvane
