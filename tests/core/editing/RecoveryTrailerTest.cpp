// The recovery file's trailer: it names the stream, so that a restore puts bytes back only into
// the stream they came from and a rewrite never replaces another stream's recovery file; a write
// that leaves the stream as it was leaves the earlier recovery file too; and a restore reads a
// bounded part of whatever lies under the recovery file's name.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "app/ProgramState.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "support/FaultyFileIo.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/ScriptedInteraction.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// Same record as the recovery file layout tests: positions 4677 and 7001 with their saved bytes.
const RecoveryRecord kRecord{
    4677, {0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA4}, 7001, {0xB0, 0x04}};

// Writes `bytes` bytes of `value`, lowest first; for example Le(0x0102, 2) gives 02 01.
std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}
// A trailer field: a 2-byte kind, a 4-byte content length, then the content.
std::string Field(int kind, const std::string& content) {
    return Le(static_cast<std::uint64_t>(kind), 2) + Le(content.size(), 4) + content;
}
// The trailer: the "TVNT" tag, a 2-byte version, the 4-byte length of all fields, then the fields.
std::string Trailer(const std::string& fields, int version = 1) {
    return "TVNT" + Le(static_cast<std::uint64_t>(version), 2) + Le(fields.size(), 4) + fields;
}

TEST(RecoveryTrailer, LayoutIsExactAndOnlyATrailerMayFollowTheRecord) {
    // Name a.mpg, size 0x0102, digest 0x1122334455667788, and one further place at position 10
    // holding two bytes.
    const RecoveryTrailer trailer{"a.mpg", 0x0102, 0x1122334455667788, {{10, {0xAA, 0xBB}}}};
    const std::string name = Field(1, "a.mpg");
    const std::string size = Field(2, Le(0x0102, 8));
    const std::string digest = Field(3, Le(0x1122334455667788, 8));
    // The places field: a 4-byte count, then for each place an 8-byte position, a 2-byte length
    // and its bytes.
    const std::string places = Field(4, Le(1, 4) + Le(10, 8) + Le(2, 2) + "\xAA\xBB");
    const std::string good = Trailer(name + size + digest + places);
    EXPECT_EQ(EncodeRecoveryTrailer(trailer), good);
    // The fields total 0x3D = 61 bytes: name 6 + 5 = 11, size and digest 6 + 8 = 14 each, places 6
    // + 16 = 22.
    EXPECT_EQ(good.substr(0, 10), std::string("TVNT\x01\x00\x3D\x00\x00\x00", 10));

    struct Case {
        const char* name;
        std::string after;  // the bytes after the record
        RecoveryReadStatus status;
        std::optional<RecoveryTrailer> trailer;
    } cases[] = {
        {"the record alone", "", RecoveryReadStatus::Ok, std::nullopt},
        {"the trailer", good, RecoveryReadStatus::Ok, trailer},
        {"a field of a later program", Trailer(name + Field(9, "later") + size + digest + places),
         RecoveryReadStatus::Ok, trailer},
        {"no list of further places", Trailer(name + size + digest), RecoveryReadStatus::Ok,
         RecoveryTrailer{"a.mpg", 0x0102, 0x1122334455667788, {}}},
        {"another version", Trailer(name + size + digest + places, 2),
         RecoveryReadStatus::BadTrailer, std::nullopt},
        {"a byte after the trailer", good + "x", RecoveryReadStatus::BadTrailer, std::nullopt},
        {"cut short", good.substr(0, good.size() - 1), RecoveryReadStatus::BadTrailer,
         std::nullopt},
        {"no digest", Trailer(name + size + places), RecoveryReadStatus::BadTrailer, std::nullopt},
        {"the name twice", Trailer(name + name + size + digest), RecoveryReadStatus::BadTrailer,
         std::nullopt},
        {"a place at position 0",
         Trailer(name + size + digest + Field(4, Le(1, 4) + Le(0, 8) + Le(0, 2))),
         RecoveryReadStatus::BadTrailer, std::nullopt},
        {"not a trailer", "some other bytes", RecoveryReadStatus::BadTrailer, std::nullopt},
    };
    // Each case decodes the record followed by its bytes. A missing trailer is accepted, but any
    // bytes that are not one exact trailer make the whole read fail.
    for (const Case& c : cases) {
        const RecoveryReadResult read =
            DecodeRecoveryRecord(EncodeRecoveryRecord(kRecord) + c.after);
        EXPECT_EQ(read.status, c.status) << c.name;
        // A rejected trailer must come back empty as well as flagged.
        EXPECT_EQ(read.trailer, c.trailer) << c.name;
        if (c.status == RecoveryReadStatus::Ok) {
            EXPECT_EQ(read.record, kRecord) << c.name;
        }
    }
}

// The ends of a synthetic stream rewritten once in the main window, with its recovery file.
struct RewrittenStream {
    // Declared first because the paths below are built from it in member order.
    TempDir dir;
    std::filesystem::path mpeg = dir / "clip.mpg";
    std::filesystem::path recovery = dir / "clip.TVN";
    test::SyntheticStream stream = test::BuildSyntheticStream();
    ProgramState state;
    test::ScriptedInteraction ui;

    RewrittenStream() {
        WriteBytes(mpeg, stream.bytes);
        // Default options, the same ones the stream was built from, supply the original header
        // bytes that CurrentInfo must hold.
        const test::SyntheticStreamOptions o;
        state.CurrentInfo.SequenceHeaderPos = static_cast<std::int32_t>(stream.sequenceHeaderPos);
        state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(stream.audioHeaderPos);
        state.CurrentInfo.SequenceHeaderBytes = o.sequenceBytes;
        state.CurrentInfo.AudioHeaderBytes = o.audioBytes;
    }
    // Width 480 makes the rewrite change the stream. `io` lets a test inject file faults, and when
    // null it stays unset.
    RewriteRequest Rewrite(FileIo* io = nullptr) const {
        RewriteRequest r{mpeg.string(), recovery.string(), StartUpFieldValues(), true, false};
        r.fields.FrameWidth = "480";
        r.io = io;
        return r;
    }
};

TEST(RecoveryTrailer, ARestoreRefusesARecoveryFileThatNamesAnotherStream) {
    // Each case changes the rewritten stream (or its name) before the restore.
    struct Case {
        const char* name;
        std::function<void(RewrittenStream&, std::string&)> change;  // the bytes, the stream's path
        bool restored;
    } cases[] = {
        {"nothing", [](RewrittenStream&, std::string&) {}, true},
        {"a byte right behind the sequence header",
         [](RewrittenStream& f, std::string& bytes) {
             // Flips the byte right after the eight sequence header bytes, which are the ones the
             // rewrite changed.
             bytes[static_cast<std::size_t>(f.stream.sequenceHeaderPos - 1 + 8)] ^= 0x01;
         },
         false},
        {"a byte ten behind the audio header",
         [](RewrittenStream& f, std::string& bytes) {
             // Flips a byte ten past the audio header's two bytes.
             bytes[static_cast<std::size_t>(f.stream.audioHeaderPos - 1 + 2 + 10)] ^= 0x01;
         },
         false},
        {"a byte out of the digest's reach",
         [](RewrittenStream& f, std::string& bytes) {
             // A byte 64 past the sequence header bytes can change without the restore noticing,
             // unlike the two flips above.
             bytes[static_cast<std::size_t>(f.stream.sequenceHeaderPos - 1 + 8 + 64)] ^= 0x01;
         },
         true},
        {"one byte more", [](RewrittenStream&, std::string& bytes) { bytes.push_back('\0'); },
         false},
        {"another name (the same bytes)",
         [](RewrittenStream& f, std::string& bytes) {
             // The same bytes under a name differing only in case are still another stream.
             WriteBytes(f.dir / "clip.MPG", bytes);
             f.mpeg = f.dir / "clip.MPG";
         },
         false},
    };
    for (const Case& c : cases) {
        RewrittenStream f;
        ASSERT_TRUE(WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui))
            << c.name;
        std::string bytes = ReadBytes(f.mpeg);
        c.change(f, bytes);
        WriteBytes(f.mpeg, bytes);
        // Cleared so only the restore's messages are checked.
        f.ui.messages.clear();
        const RestoreOutcome restored = RestoreFromRecoveryFile(
            {f.mpeg.string(), f.recovery.string()}, f.state.CurrentInfo, f.state.Rewrite, f.ui);
        EXPECT_EQ(static_cast<bool>(restored), c.restored) << c.name;
        if (c.restored) continue;
        EXPECT_EQ(restored.failure, RestoreFailure::OtherStream) << c.name;
        // The refusal names the stream that the trailer names.
        EXPECT_EQ(restored.recoveryStream, "clip.mpg") << c.name;
        // A refused restore leaves the changed bytes as they were.
        EXPECT_TRUE(ReadBytes(f.mpeg) == bytes) << c.name;
        EXPECT_EQ(f.ui.messages, std::vector<std::string>{std::string(messages::kRestoreFailed) +
                                                          messages::kRecoveryFileDoesNotMatch})
            << c.name;
    }
}

// a.mpg and a.MPG (copies of one stream) share a.TVN.
TEST(RecoveryTrailer, AStreamSharingARecoveryFileNameNeitherTakesNorReplacesTheOthers) {
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const auto lower = (dir / "a.mpg").string(), upper = (dir / "a.MPG").string();
    WriteBytes(lower, original);
    WriteBytes(upper, original);
    // Writing a.mpg creates a.TVN, which a.MPG also maps to because .MPG is replaced too.
    ASSERT_EQ(RunCli({"write", lower, "--fps", "25.000"}).exitCode, 0);
    const std::string written = ReadBytes(lower);
    const std::string saved = ReadBytes(dir / "a.TVN");

    // (The batch's log says which recovery file was not written, without a reason.)
    const std::string refusal = RecoveryFailedMessage((dir / "a.TVN").string());
    // Only `write` prints this reason; the batch's text must contain just the refusal.
    const std::string reason = ": it is the recovery file of a.mpg; the stream is left as it was";
    for (const char* command : {"write", "batch"}) {
        const auto r = RunCli({command, "--bitrate", "1100000", upper});
        // Both commands fail, leave a.MPG unchanged and keep a.mpg's recovery file.
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_NE(
            (r.out + r.err).find(command == std::string("write") ? refusal + reason : refusal),
            std::string::npos)
            << r.out << r.err;
        EXPECT_TRUE(ReadBytes(upper) == original) << command;
        EXPECT_TRUE(ReadBytes(dir / "a.TVN") == saved) << command;
    }
    // The window tells the user and goes on without it.
    ProgramState state;
    // The headers are found as the batch finds them, to fill CurrentInfo as the window would hold
    // it.
    const auto headers = FindBatchHeaders(original);
    ASSERT_TRUE(headers);
    state.CurrentInfo.SequenceHeaderPos = static_cast<std::int32_t>(headers->sequenceHeaderPos);
    state.CurrentInfo.SequenceHeaderBytes = headers->sequenceBytes;
    state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(headers->audioHeaderPos);
    state.CurrentInfo.AudioHeaderBytes = headers->audioBytes;
    test::ScriptedInteraction ui;
    RewriteRequest request{upper, (dir / "a.TVN").string(), StartUpFieldValues(), true, false};
    request.fields.VideoBitRate = "1100000";
    // In the window, the rewrite goes on and succeeds, with its recovery result marked Failed.
    const RewriteOutcome outcome = WriteHeaderValues(request, state.CurrentInfo, state.Rewrite, ui);
    EXPECT_TRUE(outcome);
    EXPECT_EQ(outcome.recovery, RecoveryFileResult::Failed);
    EXPECT_EQ(ui.messages.front(), RecoveryFailedMessage((dir / "a.TVN").string()));
    EXPECT_FALSE(ReadBytes(upper) == original);
    EXPECT_TRUE(ReadBytes(dir / "a.TVN") == saved);

    // a.TVN gives a.mpg back, and is refused for a.MPG, though a.MPG holds the same start codes
    // and kept bits.
    const auto wrong = RunCli({"restore", upper});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, test::FailureLine(upper, std::string(messages::kRestoreFailed) +
                                                      messages::kRecoveryFileDoesNotMatch +
                                                      ": the recovery file is that of a.mpg\n"));
    // The restore that is refused for a.MPG succeeds for a.mpg.
    EXPECT_EQ(RunCli({"restore", lower}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(lower) == original);
}

TEST(RecoveryTrailer, AFailedWriteThatLeftTheStreamAsItWasLeavesTheEarlierRecoveryFile) {
    struct Case {
        const char* name;
        test::FaultyFileIo::Fault write;   // write 1 is the recovery file's, 2 and 3 the stream's
        test::FaultyFileIo::Fault rename;  // rename 1 puts the new recovery file in place
        InPlaceResult stream;
        RecoveryFileResult recovery;
        bool earlierKept;
    } cases[] = {
        {"the stream's second write fails once",
         {3, false},
         {},
         InPlaceResult::NotWritten,
         RecoveryFileResult::Withdrawn,
         true},
        {"every write from the stream's first on fails",
         {2, true},
         {},
         InPlaceResult::NotWritten,
         RecoveryFileResult::Withdrawn,
         true},
        {"the earlier one cannot be put back",
         {2, true},
         {2, true},
         InPlaceResult::NotWritten,
         RecoveryFileResult::Written,
         false},
        {"the stream is left changed",
         {3, true},
         {},
         InPlaceResult::Damaged,
         RecoveryFileResult::Written,
         false},
    };
    for (const Case& c : cases) {
        RewrittenStream f;
        // A first recovery file that each case checks for survival.
        WriteBytes(f.recovery, EncodeRecoveryRecord(kRecord));  // an earlier generation
        test::FaultyFileIo io;
        io.write = c.write;
        io.rename = c.rename;
        const RewriteOutcome outcome =
            WriteHeaderValues(f.Rewrite(&io), f.state.CurrentInfo, f.state.Rewrite, f.ui);
        EXPECT_EQ(outcome.stream, c.stream) << c.name;
        EXPECT_EQ(outcome.recovery, c.recovery) << c.name;
        // The earlier file survives only where its case says so.
        EXPECT_EQ(ReadBytes(f.recovery) == EncodeRecoveryRecord(kRecord), c.earlierKept) << c.name;
        // No notice of a recovery file that is not there.
        EXPECT_EQ(f.ui.messages.front() == messages::kRecoveryWritten,
                  c.recovery == RecoveryFileResult::Written)
            << c.name;
        if (c.stream == InPlaceResult::Damaged) {  // the new recovery file gives the stream back
            EXPECT_TRUE(
                RestoreHeaderBytes({f.mpeg.string(), f.recovery.string()}, f.state.CurrentInfo));
            EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes) << c.name;
        }
        // Whatever failed, no temporary or extra files are left beside the two.
        EXPECT_EQ(test::FolderListing(f.dir.path()),
                  (std::vector<std::string>{"clip.TVN", "clip.mpg"}))
            << c.name;
    }
}

TEST(RecoveryTrailer, ARestoreReadsABoundedPartOfAHugeRecoveryFile) {
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    WriteBytes(dir / "s.mpg", original);
    // A valid record at the start of a sparse 3 GiB file.
    WriteBytes(dir / "s.TVN", EncodeRecoveryRecord(kRecord));
    // Truncating to 3 << 30 bytes makes a sparse 3 GiB file whose bytes after the record are all
    // zero.
    ASSERT_EQ(::truncate((dir / "s.TVN").c_str(), off_t{3} << 30), 0);

    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    // The zeros after the record are not a trailer, so the read fails as a bad trailer.
    EXPECT_EQ(ReadRecoveryFile(dir / "s.TVN").status, RecoveryReadStatus::BadTrailer);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss counts KiB here, so peak memory may grow by less than 64 MiB while reading the 3
    // GiB file.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB

    const auto r = RunCli({"restore", (dir / "s.mpg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, test::FailureLine((dir / "s.mpg").string(),
                                       std::string(messages::kBadRecoveryFile) + "\n"));
    EXPECT_TRUE(ReadBytes(dir / "s.mpg") == original);
}

TEST(RecoveryTrailer, ARestoreOfADatNamedStreamFindsTheBatchsRecoveryFile) {
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const auto clip = (dir / "clip.dat").string();
    WriteBytes(clip, original);
    // With a .dat stream the batch writes clip.dat.TVN, and the restore that follows finds that
    // file.
    ASSERT_EQ(RunCli({"batch", "--fps", "25.000", "--write-frame-rate", clip}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "clip.dat.TVN"));
    ASSERT_FALSE(ReadBytes(clip) == original);
    const auto r = RunCli({"restore", clip});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(clip) == original);

    // Which of the two names a restore reads. Each recovery file is given by the stream its
    // trailer names ("" for the record alone); the later one is made last.
    struct Case {
        const char* name;
        std::optional<std::string> window, batch;  // clip.TVN, clip.dat.TVN
        bool batchLater;
        const char* chosen;
    } cases[] = {
        {"neither", std::nullopt, std::nullopt, false, "clip.TVN"},
        {"the window's alone", "clip.dat", std::nullopt, false, "clip.TVN"},
        {"the batch's alone", std::nullopt, "clip.dat", false, "clip.dat.TVN"},
        {"the window's names clip.mpg", "clip.mpg", "clip.dat", false, "clip.dat.TVN"},
        {"both name it, the batch's later", "clip.dat", "clip.dat", true, "clip.dat.TVN"},
        {"both name it, the window's later", "clip.dat", "clip.dat", false, "clip.TVN"},
        {"neither names it", "", "", true, "clip.TVN"},
    };
    for (const Case& c : cases) {
        TempDir d;
        // Writes nothing for an absent file; an empty name writes the record alone, without a
        // trailer.
        auto make = [&](const char* file, const std::optional<std::string>& names) {
            if (!names) return;
            // Only the name matters for choosing; the size and digest of 1 are placeholders.
            RecoveryTrailer trailer{*names, 1, 1, {}};
            WriteBytes(d / file, EncodeRecoveryRecord(kRecord) +
                                     (names->empty() ? "" : EncodeRecoveryTrailer(trailer)));
        };
        // The file made first is the earlier one, and the batchLater flag sets which name that is.
        const auto first = c.batchLater ? "clip.TVN" : "clip.dat.TVN";
        const auto second = c.batchLater ? "clip.dat.TVN" : "clip.TVN";
        make(first, c.batchLater ? c.window : c.batch);
        make(second, c.batchLater ? c.batch : c.window);
        // Setting the first file an hour back makes it clearly older, whatever the file system's
        // time resolution.
        if (std::filesystem::exists(d / first))
            std::filesystem::last_write_time(
                d / first, std::filesystem::last_write_time(d / first) - std::chrono::hours(1));
        EXPECT_EQ(RecoveryFileToRestore((d / "clip.dat").string()), (d / c.chosen).string())
            << c.name;
    }
    // For a .mpg stream the answer is clip.TVN even when no file exists.
    EXPECT_EQ(RecoveryFileToRestore("/v/clip.mpg"), "/v/clip.TVN");
}

}  // namespace
}  // namespace tolvane
