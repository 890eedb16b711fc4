/*
 * Tests the conversion of a DAT file into an .mpg target. It checks that the DAT header and the
 * .DAT name are recognised, and that each 2324-byte pack starting with the 4-byte start code is
 * copied, up to a pack that ends in the end code. ByteByByte states the expected result as a plain
 * scan, and the block-wise ConvertDatFile is checked against it for many layouts and block sizes.
 * Further tests cover stopping through the progress callback, targets that are the source or not
 * regular files, and read and write failures. Each of these must leave an earlier target and the
 * folder as they were.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "dat/DatConversion.h"
#include "support/DatBuilder.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// The conversion as a byte-by-byte search states it: one 4-byte comparison per position.
struct Expected {
    // The bytes of every pack copied, in order, including a last pack cut off by the end of the
    // file.
    std::string target;
    std::vector<std::int64_t> positions;  // 1-based position behind each copied pack
    // The length of a last pack cut off by the end of the file; 0 when there is none.
    std::int64_t shortPackBytes = 0;
};

// pos is the 1-based position of the byte under test. A start code is looked for only while at
// least 2321 bytes remain (pos + 2320 <= length). With 2321 to 2323 bytes left it makes a cut-off
// pack, and with 2324 or more a whole one. Example, a 2324-byte file holding one pack: pos 1
// passes, 0 + 2324 is not past the end, so the pack is copied and 2325 is recorded.
Expected ByteByByte(std::string_view source) {
    Expected e;
    const auto length = static_cast<std::int64_t>(source.size());
    std::int64_t pos = 1;
    while (pos + 2320 <= length) {
        if (source.substr(static_cast<std::size_t>(pos - 1), 4) != "\x00\x00\x01\xBA"s) {
            ++pos;
            continue;
        }
        if (pos - 1 + 2324 > length) {
            // Cut off by the end of the file: appended as far as it goes.
            e.shortPackBytes = length - (pos - 1);
            e.target += source.substr(static_cast<std::size_t>(pos - 1));
            break;
        }
        const std::string_view pack = source.substr(static_cast<std::size_t>(pos - 1), 2324);
        e.target += pack;
        pos += 2324;
        e.positions.push_back(pos);
        // Only the pack's last four bytes are compared with the end code, so an end code elsewhere
        // in the pack does not end the scan.
        if (pack.substr(2320) == "\x00\x00\x01\xB9"s) break;
    }
    return e;
}

// The first 15 bytes decide: "RIFF", four size bytes that are skipped, then "CDXAfmt". The space
// after it is not needed, and 14 bytes are too few.
TEST(DatFile, SignatureAndProposedName) {
    const struct {
        std::string head;
        bool dat;
    } heads[] = {
        {"RIFF\x10\x20\x30\x40"
         "CDXAfmt "s,
         true},
        {"RIFF\xFF\xFF\xFF\xFF"
         "CDXAfmt"s,
         true},  // the size bytes are not looked at
        {"RIFF\x10\x20\x30\x40"
         "CDXAfm"s,
         false},  // 14 bytes
        {"RIFF\x10\x20\x30\x40"
         "WAVEfmt "s,
         false},  // a RIFF of another form type
        {"RIFX\x10\x20\x30\x40"
         "CDXAfmt "s,
         false},
        {"\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x1B\x91\x00\x00\x01"s, false},
    };
    for (const auto& h : heads) EXPECT_EQ(IsDatFile(h.head), h.dat) << h.head;

    // A name is proposed only for a path ending in .dat in any case, and that ending is stripped.
    // Any other path, a bare "DAT" or just ".dat" gives an empty string.
    const std::pair<const char*, const char*> names[] = {
        {"/v/AVSEQ01.DAT", "/v/AVSEQ01"},
        {"/v/avseq01.dat", "/v/avseq01"},
        {"/v/a.Dat", "/v/a"},
        {"/v/a.mpg", ""},
        {"/v/a.DAT.mpg", ""},
        {"DAT", ""},
        {".dat", ""},
    };
    for (const auto& [path, proposed] : names) EXPECT_EQ(ProposedMpegPath(path), proposed) << path;
}

TEST(DatFile, SourceCheckReadsTheFirst15Bytes) {
    TempDir dir;
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(1)));
    WriteBytes(dir / "short.DAT",
               "RIFF\x10\x20\x30\x40"
               "CDXAfm"s);
    WriteBytes(dir / "wave.DAT",
               "RIFF\x10\x20\x30\x40"
               "WAVEfmt data"s);
    ASSERT_EQ(::mkfifo((dir / "fifo.DAT").c_str(), 0600), 0);
    // A source that cannot give 15 bytes from a regular file, whether too short, a FIFO, missing
    // or a folder, is Unreadable rather than NotDat.
    const std::pair<std::string, DatSourceKind> cases[] = {
        {"a.DAT", DatSourceKind::Dat},
        {"short.DAT", DatSourceKind::Unreadable},
        {"wave.DAT", DatSourceKind::NotDat},
        {"fifo.DAT", DatSourceKind::Unreadable},  // refused at once, not waited on
        {"missing.DAT", DatSourceKind::Unreadable},
        {".", DatSourceKind::Unreadable},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(CheckDatSource((dir / name).string()), kind) << name;
}

TEST(DatConversion, RealVideoCdDatGivesBackItsStream) {
    TempDir dir;
    std::vector<std::int64_t> positions;
    const auto source = Fixture("ffmpeg-ntsc-vcd.DAT");
    // The callback gets the position after each pack and the source length (524540 bytes here),
    // and it returns true to go on. 148 packs are expected, and the output must equal the fixture
    // .mpg byte for byte.
    const DatConversion r = ConvertDatFile(source.string(), (dir / "out.mpg").string(),
                                           [&](std::int64_t pos, std::int64_t length) {
                                               EXPECT_EQ(length, 524540);
                                               positions.push_back(pos);
                                               return true;
                                           });
    EXPECT_EQ(r.outcome, DatOutcome::Converted);
    EXPECT_EQ(r.packs, 148);
    EXPECT_EQ(r.shortPackBytes, 0);
    EXPECT_EQ(ReadBytes(dir / "out.mpg"), ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    EXPECT_EQ(positions, ByteByByte(ReadBytes(source)).positions);
    EXPECT_EQ(FolderListing(dir.path()), std::vector<std::string>{"out.mpg"});
}

// Block-wise search against the byte-by-byte statement, over layouts that put start codes, cut
// packs and end codes everywhere, with blocks that split start codes and packs. A last pack cut
// off by the end of the file ends the target as read; a source without any pack replaces
// nothing.
TEST(DatConversion, FindsThePacksAByteByByteSearchFinds) {
    const std::string startCode = Bytes({0x00, 0x00, 0x01, 0xBA});
    std::string b9Inside = NumberedPack(7);
    // An end code at offset 1000 lies inside the pack, and at 2319 it straddles the pack's last
    // four bytes. Neither ends the scan, which is why that case yields all 4 packs.
    b9Inside.replace(1000, 4, Bytes({0x00, 0x00, 0x01, 0xB9}));
    std::string b9Late = NumberedPack(8);
    b9Late.replace(2319, 4, Bytes({0x00, 0x00, 0x01, 0xB9}));  // one byte before the pack's end
    // A fixed seed keeps the junk the same in every run. About a third of its bytes are zero, so
    // partial start codes turn up often.
    std::mt19937 random(7);
    std::string junk(9000, '\0');
    for (char& c : junk) c = static_cast<char>(random() % 3 == 0 ? 0 : random() % 256);
    junk.replace(100, 3, Bytes({0x00, 0x00, 0x01}));  // a start code that never completes

    // A start code plus 2316 bytes makes 2320 bytes, one too few to be looked at, and a start code
    // exactly 2320 bytes before the end likewise yields no cut-off pack. Rows with 2321 to 2323
    // bytes left give a cut-off pack of that length.
    const struct {
        const char* name;
        std::string source;
        std::int64_t packs;
        std::int64_t shortPack;
    } cases[] = {
        {"one pack only", NumberedPack(0), 1, 0},
        {"no pack", DatHeader(3) + std::string(3 * 2352, '\x11'), 0, 0},
        {"shorter than 2321 bytes", startCode + std::string(2316, '\x22'), 0, 0},
        {"real layout", DatFile(NumberedPacks(5)), 5, 0},
        {"packs after the end code",
         DatFile({NumberedPack(0), NumberedPack(1, true), NumberedPack(2)}), 2, 0},
        {"end code inside a pack", DatFile({NumberedPack(0), b9Inside, b9Late, NumberedPack(3)}), 4,
         0},
        {"junk between packs",
         junk + NumberedPack(0) + junk.substr(0, 333) + NumberedPack(1) + "\x00\x00\x01"s +
             NumberedPack(2) + junk,
         3, 0},
        {"packs back to back", Joined(NumberedPacks(6, false)), 6, 0},
        {"cut-off pack, 2323 left",
         DatFile(NumberedPacks(2, false), 0) + NumberedPack(9).substr(0, 2323), 2, 2323},
        {"cut-off pack, 2321 left",
         DatFile(NumberedPacks(2, false), 0) + NumberedPack(9).substr(0, 2321), 2, 2321},
        {"only a cut-off pack", junk + NumberedPack(9).substr(0, 2322), 0, 2322},
        {"start code 2320 from the end", NumberedPack(0) + NumberedPack(9).substr(0, 2320), 1, 0},
        {"no sector at all", DatHeader(0), 0, 0},
    };
    // The sizes sit around the 4-byte start code, around the 2324-byte pack and the 2352-byte
    // sector, plus an odd size and 4 MiB, which holds every source whole. Block edges therefore
    // fall everywhere.
    const std::size_t blocks[] = {1, 3, 4, 5, 2323, 2324, 2325, 2352, 4099, 4 << 20};
    TempDir dir;
    for (const auto& c : cases) {
        const Expected expected = ByteByByte(c.source);
        // The reference scan is first checked against the table, so a wrong row is not mistaken
        // for a fault in the conversion.
        ASSERT_EQ(static_cast<std::int64_t>(expected.target.size()), c.packs * 2324 + c.shortPack)
            << c.name;
        ASSERT_EQ(expected.shortPackBytes, c.shortPack) << c.name;
        // No pack at all is a failure that leaves an earlier target as it was.
        const bool none = c.packs == 0 && c.shortPack == 0;
        WriteBytes(dir / "in.DAT", c.source);
        for (const std::size_t block : blocks) {
            // Rewritten before each run, so that a NoPack result can be seen to leave it
            // untouched.
            WriteBytes(dir / "out.mpg", "earlier");
            std::vector<std::int64_t> positions;
            DatConversionOptions options;
            options.blockBytes = block;
            const DatConversion r =
                ConvertDatFile((dir / "in.DAT").string(), (dir / "out.mpg").string(),
                               [&](std::int64_t pos, std::int64_t) {
                                   positions.push_back(pos);
                                   return true;
                               },
                               options);
            EXPECT_EQ(r.outcome, none ? DatOutcome::NoPack : DatOutcome::Converted)
                << c.name << ", block " << block;
            EXPECT_EQ(r.packs, c.packs) << c.name << ", block " << block;
            EXPECT_EQ(r.shortPackBytes, c.shortPack) << c.name << ", block " << block;
            EXPECT_EQ(positions, expected.positions) << c.name << ", block " << block;
            EXPECT_TRUE(ReadBytes(dir / "out.mpg") == (none ? "earlier" : expected.target))
                << c.name << ", block " << block;
            EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"in.DAT", "out.mpg"}))
                << c.name << ", block " << block;
        }
    }
}

// The callback returns true for calls 1 and 2 and false on call 3, so the stop comes after the
// third pack. keepPacksOnStop decides whether those three packs replace the earlier target or it
// stays, and TargetWritten must agree.
TEST(DatConversion, StopKeepsWholePacksOrNothing) {
    TempDir dir;
    WriteBytes(dir / "in.DAT", DatFile(NumberedPacks(20)));
    for (const bool keep : {true, false}) {
        WriteBytes(dir / "out.mpg", "earlier");
        int calls = 0;
        DatConversionOptions options;
        options.blockBytes = 5000;
        options.keepPacksOnStop = keep;
        const DatConversion r =
            ConvertDatFile((dir / "in.DAT").string(), (dir / "out.mpg").string(),
                           [&](std::int64_t, std::int64_t) { return ++calls < 3; }, options);
        EXPECT_EQ(r.outcome, DatOutcome::Stopped);
        EXPECT_EQ(r.packs, 3);
        EXPECT_EQ(TargetWritten(r, options), keep);
        EXPECT_EQ(ReadBytes(dir / "out.mpg"), keep ? Joined(NumberedPacks(3, false)) : "earlier");
        EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"in.DAT", "out.mpg"}));
    }
    // A stop asked at the pack with the end code is a whole conversion.
    int calls = 0;
    // Here the false answer comes on call 20, the pack that carries the end code, so nothing
    // remains to stop and the outcome is Converted.
    const DatConversion last =
        ConvertDatFile((dir / "in.DAT").string(), (dir / "out.mpg").string(),
                       [&](std::int64_t, std::int64_t) { return ++calls < 20; });
    EXPECT_EQ(last.outcome, DatOutcome::Converted);
    EXPECT_EQ(last.packs, 20);
}

// Every target names a.DAT, directly, through a symbolic or hard link, or through "sub/..". Each
// one is refused before any file is made, and sub staying empty shows no temporary file was placed
// there.
TEST(DatConversion, TargetThatIsTheSourceIsRefusedBeforeAnythingIsCreated) {
    TempDir dir;
    const std::string dat = DatFile(NumberedPacks(3));
    WriteBytes(dir / "a.DAT", dat);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "a.DAT", dir / "link.mpg");
    std::filesystem::create_hard_link(dir / "a.DAT", dir / "hard.mpg");
    const auto before = FolderListing(dir.path());
    for (const auto& target :
         {dir / "a.DAT", dir / "link.mpg", dir / "hard.mpg", dir / "sub" / ".." / "a.DAT"}) {
        const DatConversion r = ConvertDatFile((dir / "a.DAT").string(), target.string(), nullptr);
        EXPECT_EQ(r.outcome, DatOutcome::TargetIsSource) << target;
        EXPECT_EQ(ReadBytes(dir / "a.DAT"), dat);
        EXPECT_EQ(FolderListing(dir.path()), before);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
    }
}

// A FIFO or missing source is SourceUnreadable. A FIFO, a folder or a path in a missing folder as
// the target is TargetUnwritable. None of these leaves out.mpg or a temporary file behind.
TEST(DatConversion, OnlyRegularFilesAreReadOrReplaced) {
    TempDir dir;
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(2)));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.mpg");
    EXPECT_EQ(ConvertDatFile((dir / "fifo").string(), (dir / "out.mpg").string(), nullptr).outcome,
              DatOutcome::SourceUnreadable);
    EXPECT_EQ(
        ConvertDatFile((dir / "missing").string(), (dir / "out.mpg").string(), nullptr).outcome,
        DatOutcome::SourceUnreadable);
    EXPECT_EQ(ConvertDatFile((dir / "a.DAT").string(), (dir / "fifo").string(), nullptr).outcome,
              DatOutcome::TargetUnwritable);
    EXPECT_EQ(
        ConvertDatFile((dir / "a.DAT").string(), (dir / "folder.mpg").string(), nullptr).outcome,
        DatOutcome::TargetUnwritable);
    EXPECT_EQ(
        ConvertDatFile((dir / "a.DAT").string(), (dir / "no" / "x.mpg").string(), nullptr).outcome,
        DatOutcome::TargetUnwritable);
    EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"a.DAT", "fifo", "folder.mpg"}));

    // A link to a regular file: the file it names is replaced, the link stays; its mode is kept.
    WriteBytes(dir / "real.mpg", "old");
    ::chmod((dir / "real.mpg").c_str(), 0640);
    // Through the link, real.mpg receives the two packs and keeps its 0640 mode, while link.mpg
    // stays a link.
    std::filesystem::create_symlink(dir / "real.mpg", dir / "link.mpg");
    EXPECT_EQ(
        ConvertDatFile((dir / "a.DAT").string(), (dir / "link.mpg").string(), nullptr).outcome,
        DatOutcome::Converted);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mpg"));
    EXPECT_EQ(ReadBytes(dir / "real.mpg"), Joined(NumberedPacks(2)));
    EXPECT_EQ(std::filesystem::status(dir / "real.mpg").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST(DatConversion, FailuresLeaveAnEarlierTargetAsItWas) {
    TempDir dir;
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(40)));
    const auto listing = [&] { return FolderListing(dir.path()); };
    DatConversionOptions options;
    options.blockBytes = 10000;

    // The source gets shorter while it is read.
    WriteBytes(dir / "out.mpg", "earlier");
    // The callback cuts the source to 30000 bytes after the first pack, less than the 40 packs
    // need, so a later read falls short and the run fails.
    const DatConversion shrunk =
        ConvertDatFile((dir / "a.DAT").string(), (dir / "out.mpg").string(),
                       [&](std::int64_t, std::int64_t) {
                           std::filesystem::resize_file(dir / "a.DAT", 30000);
                           return true;
                       },
                       options);
    EXPECT_EQ(shrunk.outcome, DatOutcome::ReadFailed);
    EXPECT_EQ(ReadBytes(dir / "out.mpg"), "earlier");
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.DAT", "out.mpg"}));

    // The disk takes no more than 20,000 bytes of a file.
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(40)));
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which would end the test process; with the
    // signal ignored, the write fails with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 20000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const DatConversion full =
        ConvertDatFile((dir / "a.DAT").string(), (dir / "out.mpg").string(), nullptr, options);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The file-size limit and the signal handler are both restored before any check, so the rest
    // of the suite runs without them.
    std::signal(SIGXFSZ, previous);
    // The 40 packs make 92960 bytes, far past the 20000-byte limit.
    EXPECT_EQ(full.outcome, DatOutcome::WriteFailed);
    EXPECT_FALSE(full.reason.empty());
    EXPECT_EQ(ReadBytes(dir / "out.mpg"), "earlier");
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.DAT", "out.mpg"}));
}

}  // namespace
}  // namespace tolvane
