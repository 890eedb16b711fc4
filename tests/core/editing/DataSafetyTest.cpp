// No write may lose a user's data, whatever the disk, the names or other processes do: links and
// hard links to the source, a full disk, a folder that takes no new files, two writers at once, a
// file swapped between its analysis and its write, FIFOs, long names, failing writes and
// flushes. After each case every file is byte for byte as before or completely new, and the
// message and the exit status say which.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "app/ProgramState.h"
#include "editing/BatchRewrite.h"
#include "editing/PaddedCopy.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "support/FaultyFileIo.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/ScriptedInteraction.h"
#include "support/SyntheticStream.h"
#include "support/Tmpfs.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// A real Video-CD stream without its audio padding pack (what the padded copy is for).
std::string WithoutAudioPaddingPack() {
    std::string bytes = ReadBytes(Fixture("mplex-vcd.mpg"));
    bytes.erase(2324, 2324);
    return bytes;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A synthetic stream on disk with the record the main window would hold for it.
struct ShownFile {
    TempDir dir;
    std::filesystem::path mpeg = dir / "clip.mpg";
    std::filesystem::path recovery = dir / "clip.TVN";
    test::SyntheticStream stream;
    ProgramState state;
    test::ScriptedInteraction ui;

    explicit ShownFile(const test::SyntheticStreamOptions& o = {})
        : stream(test::BuildSyntheticStream(o)) {
        WriteBytes(mpeg, stream.bytes);
        state.CurrentInfo.VideoPaddingPackSize =
            static_cast<std::int32_t>(stream.videoPaddingPackSize);
        state.CurrentInfo.SequenceHeaderPos = static_cast<std::int32_t>(stream.sequenceHeaderPos);
        state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(stream.audioHeaderPos);
        state.CurrentInfo.SequenceHeaderBytes = o.sequenceBytes;
        state.CurrentInfo.AudioHeaderBytes = o.audioBytes;
    }
    RewriteRequest Rewrite(FileIo* io = nullptr, bool requireRecoveryFile = false) const {
        RewriteRequest r{mpeg.string(), recovery.string(), StartUpFieldValues(), true, false};
        r.fields.FrameWidth = "480";
        r.requireRecoveryFile = requireRecoveryFile;
        r.io = io;
        return r;
    }
};

// ---- Links: an output that is the source itself.

TEST(DataSafety, APaddedCopyWhoseNameLeadsToTheSourceIsRefusedAndTheSourceKept) {
    const std::string source = WithoutAudioPaddingPack();
    for (const bool hard : {false, true}) {
        TempDir dir;
        WriteBytes(dir / "p.mpg", source);
        if (hard)
            std::filesystem::create_hard_link(dir / "p.mpg", dir / "p_Tolv.MPG");
        else
            std::filesystem::create_symlink("p.mpg", dir / "p_Tolv.MPG");
        const auto r = RunCli({"pad", (dir / "p.mpg").string()});
        EXPECT_EQ(r.exitCode, 1) << hard;
        EXPECT_TRUE(StartsWith(
            r.err, test::FailureLine((dir / "p.mpg").string(), std::string(messages::kCopyFailed) +
                                                                   messages::kOutputIsSource)))
            << r.err;
        EXPECT_TRUE(ReadBytes(dir / "p.mpg") == source) << hard;
        EXPECT_EQ(std::filesystem::is_symlink(dir / "p_Tolv.MPG"), !hard);
        EXPECT_EQ(test::FolderListing(dir.path()),
                  (std::vector<std::string>{"p.mpg", "p_Tolv.MPG"}));
    }
}

TEST(DataSafety, ARecoveryFileNameThatLeadsToTheStreamNeverReplacesIt) {
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    for (const char* command : {"write", "batch"}) {
        for (const bool hard : {false, true}) {
            const std::string name = std::string(command) + (hard ? " hard link" : " symlink");
            TempDir dir;
            const auto stream = (dir / "s.mpg").string();
            WriteBytes(stream, original);
            if (hard)
                std::filesystem::create_hard_link(stream, dir / "s.TVN");
            else
                std::filesystem::create_symlink("s.mpg", dir / "s.TVN");
            auto run = [&](bool noRecovery) {
                std::vector<std::string> args{command, "--fps", "25.000"};
                if (command == std::string("batch")) args.push_back("--write-frame-rate");
                if (noRecovery) args.push_back("--no-recovery");
                args.push_back(stream);
                return RunCli(args);
            };
            const auto r = run(false);
            EXPECT_EQ(r.exitCode, 1) << name;
            EXPECT_NE((r.out + r.err).find(RecoveryFailedMessage((dir / "s.TVN").string())),
                      std::string::npos)
                << name << r.out << r.err;
            if (command == std::string("write")) {
                EXPECT_NE(r.err.find("its name leads to the stream itself"), std::string::npos)
                    << r.err;
            }
            EXPECT_TRUE(ReadBytes(stream) == original) << name;
            // Asked to go on without it, the stream is rewritten in place and the link stays.
            EXPECT_EQ(run(true).exitCode, 0) << name;
            const std::string rewritten = ReadBytes(stream);
            EXPECT_EQ(rewritten.size(), original.size()) << name;
            EXPECT_FALSE(rewritten == original) << name;
            EXPECT_EQ(std::filesystem::is_symlink(dir / "s.TVN"), !hard) << name;
            EXPECT_TRUE(std::filesystem::equivalent(dir / "s.TVN", stream)) << name;
            EXPECT_EQ(test::FolderListing(dir.path()), (std::vector<std::string>{"s.TVN", "s.mpg"}))
                << name;
        }
    }
    // The window tells the user and rewrites the stream without it.
    ShownFile f;
    std::filesystem::create_symlink(f.mpeg, f.recovery);
    const RewriteOutcome outcome =
        WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui);
    EXPECT_TRUE(outcome);
    EXPECT_EQ(outcome.recovery, RecoveryFileResult::Failed);
    EXPECT_EQ(f.ui.messages.front(), RecoveryFailedMessage(f.recovery.string()));
    EXPECT_EQ(ReadBytes(f.mpeg).size(), f.stream.bytes.size());
    EXPECT_TRUE(std::filesystem::is_symlink(f.recovery));
}

// ---- A padded copy that fails or is stopped keeps an earlier copy whole.

TEST(DataSafety, AFailedPaddedCopyLeavesTheEarlierCopyAndNoOtherFile) {
    struct Case {
        const char* name;
        std::function<void(test::FaultyFileIo&)> fault;
        bool stop = false;
    } cases[] = {
        {"a write of the copy fails",
         [](test::FaultyFileIo& io) {
             io.write = {1, true, ENOSPC};
         }},
        {"the flush fails",
         [](test::FaultyFileIo& io) {
             io.sync = {1, true, EIO};
         }},
        {"the rename fails",
         [](test::FaultyFileIo& io) {
             io.rename = {1, true, EACCES};
         }},
        {"stopped half-way", [](test::FaultyFileIo&) {}, true},
    };
    for (const Case& c : cases) {
        ShownFile f;
        const auto output = f.dir / "clip_Tolv.MPG";
        WriteBytes(output, "an earlier copy");
        test::FaultyFileIo io;
        c.fault(io);
        ProgressFunction stop([](std::uint64_t, std::uint64_t) { return false; });
        PaddedCopyRequest request{f.mpeg.string(),
                                  output.string(),
                                  f.state.CurrentInfo,
                                  StartUpFieldValues(),
                                  nullptr,
                                  c.stop ? &stop : nullptr,
                                  &io};
        const PaddedCopyOutcome outcome = WritePaddedCopy(request);
        EXPECT_FALSE(outcome) << c.name;
        EXPECT_EQ(ReadBytes(output), "an earlier copy") << c.name;
        EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes) << c.name;
        EXPECT_EQ(test::FolderListing(f.dir.path()),
                  (std::vector<std::string>{"clip.mpg", "clip_Tolv.MPG"}))
            << c.name;
    }
}

// ---- Two writers at once.

TEST(DataSafety, ASecondWriterWaitsForTheFirstAndNeverSavesItsBytesAsTheOriginal) {
    ShownFile f;
    // Another writer holds the file for longer than the wait.
    {
        const OpenedFile other = OpenRegularFile(f.mpeg, O_RDWR);
        ASSERT_EQ(LockFile(other.fd.get(), LockKind::Exclusive), LockResult::Locked);
        WriteBytes(f.recovery, "earlier generation");
        const RewriteOutcome outcome =
            WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui);
        EXPECT_EQ(outcome.failure, RewriteFailure::Busy);
        EXPECT_EQ(outcome.stream, InPlaceResult::NotWritten);
        EXPECT_EQ(f.ui.messages.back(),
                  RewriteFailedMessage(f.mpeg.string()) + messages::kFileInUse);
        EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes);
        EXPECT_EQ(ReadBytes(f.recovery), "earlier generation");
    }

    // Real commands, two at a time on one file: whatever the order, the recovery file holds a
    // complete earlier state of the file and the restore brings it back.
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    std::map<std::string, std::string> alone;  // the file after one write alone
    for (const char* width : {"320", "480"}) {
        WriteBytes(dir / "s.mpg", original);
        ASSERT_EQ(RunCli({"write", (dir / "s.mpg").string(), "--width", width}).exitCode, 0);
        alone[width] = ReadBytes(dir / "s.mpg");
    }
    const auto file = (dir / "s.mpg").string();
    for (int round = 0; round < 20; ++round) {
        WriteBytes(dir / "s.mpg", original);
        std::filesystem::remove(dir / "s.TVN");
        const auto results = test::RunClisTogether(
            {{"write", file, "--width", "320"}, {"write", file, "--width", "480"}});
        int succeeded = 0;
        for (const auto& r : results) {
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err;
            if (r.exitCode == 0) {
                ++succeeded;
            } else {
                EXPECT_TRUE(r.err.find(messages::kFileChanged) != std::string::npos ||
                            r.err.find(messages::kFileInUse) != std::string::npos)
                    << r.err;
            }
        }
        ASSERT_GE(succeeded, 1);
        const std::string written = ReadBytes(dir / "s.mpg");
        EXPECT_TRUE(written == alone["320"] || written == alone["480"]) << round;
        ASSERT_EQ(RunCli({"restore", file}).exitCode, 0);
        const std::string restored = ReadBytes(dir / "s.mpg");
        if (succeeded == 1)
            EXPECT_TRUE(restored == original) << round;
        else  // one after the other: the second saved what the first wrote
            EXPECT_TRUE(restored != written &&
                        (restored == alone["320"] || restored == alone["480"]))
                << round;
    }
}

// ---- A file replaced between its analysis and its write; a recovery file of another file.

TEST(DataSafety, AFileReplacedAfterItsAnalysisIsNeitherWrittenNorSaved) {
    test::SyntheticStreamOptions otherLayout;
    otherLayout.extraPacks = 0;
    otherLayout.audioPaddingPack = true;
    test::SyntheticStreamOptions otherBytes;
    otherBytes.sequenceBytes[0] = 0x14;  // 320 pixels wide, same layout
    for (const auto& other : {otherLayout, otherBytes}) {
        ShownFile f;
        const std::string replacement = test::BuildSyntheticStream(other).bytes;
        WriteBytes(f.dir / "other.mpg", replacement);
        std::filesystem::rename(f.dir / "other.mpg", f.mpeg);  // mv other.mpg clip.mpg
        const RewriteOutcome outcome =
            WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui);
        EXPECT_EQ(outcome.failure, RewriteFailure::FileChanged);
        EXPECT_EQ(outcome.recovery, RecoveryFileResult::NotAsked);
        EXPECT_EQ(f.ui.messages, std::vector<std::string>{RewriteFailedMessage(f.mpeg.string()) +
                                                          messages::kFileChanged});
        EXPECT_TRUE(ReadBytes(f.mpeg) == replacement);
        EXPECT_FALSE(std::filesystem::exists(f.recovery));
    }
}

TEST(DataSafety, ARestoreFromAnotherFilesRecoveryFileIsRefused) {
    // Two streams sharing one base name, one recovery file: clip.mpg and clip.dat. The recovery
    // file is of the record alone, as written before trailers named the stream.
    TempDir dir;
    const std::string mpg = ReadBytes(Fixture("mplex-vcd.mpg"));
    const std::string dat = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    WriteBytes(dir / "clip.mpg", mpg);
    WriteBytes(dir / "clip.dat", dat);
    ASSERT_EQ(RunCli({"write", (dir / "clip.dat").string(), "--width", "480"}).exitCode, 0);
    WriteBytes(dir / "clip.TVN", ReadBytes(dir / "clip.TVN").substr(0, 51));
    // The record alone gives back the first sequence header and the audio header; the repeats
    // keep the rewrite, as no list of them is left.
    std::string recordRestored = ReadBytes(dir / "clip.dat");
    const RecoveryRecord record = ReadRecoveryFile(dir / "clip.TVN").record;
    for (const auto& [pos, size] : {std::pair{record.sequenceHeaderPos, std::size_t{8}},
                                    std::pair{record.audioHeaderPos, std::size_t{2}}})
        recordRestored.replace(static_cast<std::size_t>(pos - 1), size,
                               dat.substr(static_cast<std::size_t>(pos - 1), size));
    const auto r = RunCli({"restore", (dir / "clip.mpg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(StartsWith(r.err, test::FailureLine((dir / "clip.mpg").string(),
                                                    std::string(messages::kRestoreFailed) +
                                                        messages::kRecoveryFileDoesNotMatch)))
        << r.err;
    EXPECT_TRUE(ReadBytes(dir / "clip.mpg") == mpg);
    EXPECT_EQ(RunCli({"restore", (dir / "clip.dat").string()}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(dir / "clip.dat") == recordRestored);

    // Same layout: the bits a rewrite never changes tell the two apart.
    test::SyntheticStreamOptions joint;
    joint.audioBytes = {0xB0, 0x44};
    ShownFile f;
    WriteBytes(f.recovery,
               EncodeRecoveryRecord({static_cast<std::int32_t>(f.stream.sequenceHeaderPos),
                                     joint.sequenceBytes,
                                     static_cast<std::int32_t>(f.stream.audioHeaderPos),
                                     {0xB1, 0x04}}));  // the private bit set
    const RestoreOutcome restored = RestoreFromRecoveryFile(
        {f.mpeg.string(), f.recovery.string()}, f.state.CurrentInfo, f.state.Rewrite, f.ui);
    EXPECT_EQ(restored.failure, RestoreFailure::NotThisFile);
    EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes);
}

// ---- The same file listed twice in a batch.

TEST(DataSafety, ABatchRewritesEachFileOnceHoweverItIsListed) {
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    WriteBytes(dir / "a.mpg", original);
    std::filesystem::create_hard_link(dir / "a.mpg", dir / "hard.mpg");
    std::filesystem::create_symlink("a.mpg", dir / "soft.mpg");
    const auto a = (dir / "a.mpg").string();
    const auto r =
        RunCli({"batch", "--fps", "25.000", "--write-frame-rate", a, a, (dir / "hard.mpg").string(),
                (dir / "soft.mpg").string(), (dir.path() / "." / "a.mpg").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(ReadBytes(dir / "a.mpg") == original);
    EXPECT_EQ(test::FolderListing(dir.path()),
              (std::vector<std::string>{"a.TVN", "a.mpg", "hard.mpg", "soft.mpg"}));
    ASSERT_EQ(RunCli({"restore", a}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(dir / "a.mpg") == original);
}

// ---- FIFOs: refused at once, never waited on.

TEST(DataSafety, AFifoIsRefusedAtOnceWhereverItStands) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "@" stands for the folder
        int exitCode;
        const char* errStart;  // what stderr starts with ("" for none)
    } cases[] = {
        {"stream of info", {"info", "@/f.mpg"}, 1, "tolvane-cli: @/f.mpg: ファイル名が不正です。"},
        {"stream of write",
         {"write", "@/f.mpg", "--vcd"},
         1,
         "tolvane-cli: @/f.mpg: ファイル名が不正です。"},
        {"stream of pad", {"pad", "@/f.mpg"}, 1, "tolvane-cli: @/f.mpg: ファイル名が不正です。"},
        {"stream of restore",
         {"restore", "@/f.mpg"},
         1,
         "tolvane-cli: @/f.mpg: ファイル名が不正です。"},
        {"recovery file of restore",
         {"restore", "@/g.mpg"},
         1,
         "tolvane-cli: @/g.mpg: ファイル名が不正です。"},
        {"recovery file of write",
         {"write", "@/g.mpg", "--vcd"},
         1,
         "tolvane-cli: @/g.mpg: \"@/g.TVN\"の書き込みに失敗しました。"},
        {"stream in a batch", {"batch", "@/f.mpg", "@/h.mpg"}, 1, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
        ASSERT_EQ(::mkfifo((dir / "f.mpg").c_str(), 0644), 0);
        WriteBytes(dir / "f.TVN", EncodeRecoveryRecord({100, {}, 200, {}}));
        WriteBytes(dir / "g.mpg", original);
        ASSERT_EQ(::mkfifo((dir / "g.TVN").c_str(), 0644), 0);
        WriteBytes(dir / "h.mpg", original);
        auto at = [&](std::string s) {
            for (auto p = s.find('@'); p != std::string::npos; p = s.find('@', p + 1))
                s.replace(p, 1, dir.path().string());
            return s;
        };
        std::vector<std::string> args;
        for (const auto& a : c.args) args.push_back(at(a));
        const auto r = RunCli(args, std::chrono::seconds(20));
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_TRUE(StartsWith(r.err, at(c.errStart))) << c.name << "\n" << r.err;
        EXPECT_TRUE(ReadBytes(dir / "g.mpg") == original) << c.name;
        struct stat st {};
        EXPECT_TRUE(::stat((dir / "g.TVN").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.name;
        if (c.args[0] == "batch") {  // the files after the FIFO are still rewritten
            EXPECT_EQ(r.out, "\"" + at("@/f.mpg") + "\"の書換に失敗しました。\n");
            EXPECT_FALSE(ReadBytes(dir / "h.mpg") == original);
        }
    }
}

// ---- Long names.

TEST(DataSafety, AStreamWithTheLongestNameGetsItsRecoveryFile) {
    TempDir dir;
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const std::string base(247, 'n');  // base + ".mpg": 251 bytes
    const auto file = dir / (base + ".mpg");
    WriteBytes(file, original);
    const auto r = RunCli({"write", file.string(), "--width", "320"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / (base + ".TVN")));
    EXPECT_EQ(RunCli({"restore", file.string()}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(file) == original);
    EXPECT_EQ(test::FolderListing(dir.path()),
              (std::vector<std::string>{base + ".TVN", base + ".mpg"}));
}

// ---- A full disk, a folder that takes no new files.

TEST(DataSafety, OnAFullDiskNothingIsWrittenWithoutItsRecoveryFile) {
    test::Tmpfs disk("size=2m");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const std::string padSource = WithoutAudioPaddingPack();
    WriteBytes(disk / "s.mpg", original);
    WriteBytes(disk / "p.mpg", padSource);
    WriteBytes(disk / "p_Tolv.MPG", "an earlier copy");
    disk.FillSpace();

    for (const char* command : {"write", "batch"}) {
        const auto r = RunCli({command, "--vcd", "--fps", "25.000", (disk / "s.mpg").string()});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_TRUE(ReadBytes(disk / "s.mpg") == original) << command;
        EXPECT_NE((r.out + r.err).find(RecoveryFailedMessage((disk / "s.TVN").string())),
                  std::string::npos)
            << r.out << r.err;
        EXPECT_EQ(r.out.find(messages::kRewriteDone), std::string::npos) << command;
    }
    const auto pad = RunCli({"pad", (disk / "p.mpg").string()});
    EXPECT_EQ(pad.exitCode, 1);
    EXPECT_TRUE(
        StartsWith(pad.err, test::FailureLine((disk / "p.mpg").string(), messages::kCopyFailed)))
        << pad.err;
    EXPECT_EQ(ReadBytes(disk / "p_Tolv.MPG"), "an earlier copy");
    EXPECT_EQ(test::FolderListing(disk.path()),
              (std::vector<std::string>{"filler", "p.mpg", "p_Tolv.MPG", "s.mpg"}));

    // Asked to go on without it, the rewrite needs no new space.
    EXPECT_EQ(
        RunCli({"write", "--no-recovery", "--fps", "25.000", (disk / "s.mpg").string()}).exitCode,
        0);
    EXPECT_FALSE(ReadBytes(disk / "s.mpg") == original);
}

TEST(DataSafety, InAFolderThatTakesNoNewFilesTheEarlierRecoveryFileStays) {
    test::Tmpfs disk("size=4m,nr_inodes=16");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    WriteBytes(disk / "s.mpg", original);
    ASSERT_EQ(RunCli({"write", (disk / "s.mpg").string(), "--width", "320"}).exitCode, 0);
    const std::string once = ReadBytes(disk / "s.mpg");
    const std::string earlier = ReadBytes(disk / "s.TVN");
    disk.FillInodes();

    const auto r = RunCli({"write", (disk / "s.mpg").string(), "--width", "480"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(ReadBytes(disk / "s.mpg") == once);
    EXPECT_TRUE(ReadBytes(disk / "s.TVN") == earlier);

    // The window tells the user and goes on; the earlier recovery file is still whole.
    ProgramState state;
    const auto headers = FindBatchHeaders(once);
    ASSERT_TRUE(headers);
    state.CurrentInfo.SequenceHeaderPos = static_cast<std::int32_t>(headers->sequenceHeaderPos);
    state.CurrentInfo.SequenceHeaderBytes = headers->sequenceBytes;
    state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(headers->audioHeaderPos);
    state.CurrentInfo.AudioHeaderBytes = headers->audioBytes;
    test::ScriptedInteraction ui;
    const RewriteRequest request{(disk / "s.mpg").string(), (disk / "s.TVN").string(),
                                 StartUpFieldValues(), true, false};
    const RewriteOutcome outcome = WriteHeaderValues(request, state.CurrentInfo, state.Rewrite, ui);
    EXPECT_TRUE(outcome);
    EXPECT_EQ(outcome.recovery, RecoveryFileResult::Failed);
    EXPECT_EQ(ui.messages.front(), RecoveryFailedMessage((disk / "s.TVN").string()));
    EXPECT_TRUE(ReadBytes(disk / "s.TVN") == earlier);
}

// ---- Writes and flushes that fail.

TEST(DataSafety, AFailedFlushPutsTheOldBytesBackOrSaysTheFileIsChanged) {
    struct Case {
        const char* name;
        test::FaultyFileIo::Fault sync;  // flush 1 is the recovery file's, 2 the stream's
        InPlaceResult stream;
        RewriteFailure failure;
        bool unchanged;
    } cases[] = {
        {"the stream's flush fails once",
         {2, false},
         InPlaceResult::NotWritten,
         RewriteFailure::WriteFailed,
         true},
        {"every flush from the stream's on fails",
         {2, true},
         InPlaceResult::Damaged,
         RewriteFailure::WriteFailed,
         false},
        {"the recovery file's flush fails",
         {1, false},
         InPlaceResult::NotWritten,
         RewriteFailure::NoRecoveryFile,
         true},
    };
    for (const Case& c : cases) {
        ShownFile f;
        test::FaultyFileIo io;
        io.sync = c.sync;
        const RewriteOutcome outcome =
            RewriteHeaderBytes(f.Rewrite(&io, /*requireRecoveryFile=*/true), f.state.CurrentInfo);
        EXPECT_EQ(outcome.stream, c.stream) << c.name;
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        if (c.unchanged) {
            EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes) << c.name;
        }
        const std::string message = RewriteFailedMessage(f.mpeg.string(), outcome);
        EXPECT_EQ(message.find(messages::kPartlyWritten) != std::string::npos,
                  c.stream == InPlaceResult::Damaged)
            << c.name;
        if (c.stream == InPlaceResult::Damaged) {  // the recovery file puts it right
            EXPECT_TRUE(
                RestoreHeaderBytes({f.mpeg.string(), f.recovery.string()}, f.state.CurrentInfo));
            EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes) << c.name;
        }
    }
}

// The command line with its own system calls failing (strace injects the errors), on a stream
// rewritten once before: a failure says the file is changed only when it reads back changed, and
// a write that leaves the stream as it was leaves the earlier recovery file as it was too.
TEST(DataSafety, TheCommandLineSaysWhetherAFailedWriteChangedTheFile) {
    if (std::system("strace -qq -o /dev/null -e trace=none true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* command;
        const char* inject;
        int exitCode;
        bool partly;
    } cases[] = {
        // The recovery file's write is the first pwrite; the stream's two follow.
        {"write", "pwrite64:error=EIO:when=2+", 1, false},  // nothing reaches the stream
        {"write", "pwrite64:error=EIO:when=2", 1, false},
        {"write", "pwrite64:error=EIO:when=3", 1, false},
        // The recovery file and its folder are flushed first; the stream's flush is the third.
        // When flushing the old bytes back fails too, what reached the disk is unknown.
        {"write", "fsync:error=EIO:when=3+", 3, true},
        {"write", "fsync:error=EIO:when=3", 1, false},
        {"write", "fsync:error=EIO:when=1", 1, false},
        // A restore writes the stream's two places and nothing else.
        {"restore", "pwrite64:error=EIO:when=1+", 1, false},
        {"restore", "pwrite64:error=EIO:when=2+", 3, true},
    };
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    for (const Case& c : cases) {
        TempDir dir;
        const auto stream = (dir / "s.mpg").string();
        WriteBytes(stream, original);
        ASSERT_EQ(RunCli({"write", stream, "--width", "400"}).exitCode, 0);
        const std::string before = ReadBytes(stream);
        const std::string earlierRecovery = ReadBytes(dir / "s.TVN");
        const std::string syscall =
            std::string(c.inject).substr(0, std::string(c.inject).find(':'));
        // (The leak checker of a sanitizer build cannot work under a tracer.)
        const std::string command =
            "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + syscall +
            " -e inject=" + c.inject + " " + TOLVANE_CLI_PATH + " " + c.command + " '" + stream +
            "'" + (c.command == std::string("write") ? " --width 320" : "") + " >'" +
            (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        const std::string name = std::string(c.command) + " " + c.inject;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << name;
        const std::string err = ReadBytes(dir / "err");
        EXPECT_EQ(err.find(messages::kPartlyWritten) != std::string::npos, c.partly) << name << "\n"
                                                                                     << err;
        EXPECT_TRUE(ReadBytes(dir / "s.TVN") == earlierRecovery || c.partly) << name;
        if (!c.partly) {
            EXPECT_TRUE(ReadBytes(stream) == before) << name;
        } else {
            EXPECT_NE(err.find("restore it from its recovery file"), std::string::npos) << err;
            EXPECT_EQ(RunCli({"restore", stream}).exitCode, 0);
            EXPECT_TRUE(ReadBytes(stream) ==
                        (c.command == std::string("write") ? before : original))
                << name;
        }
        EXPECT_EQ(test::FolderListing(dir.path()),
                  (std::vector<std::string>{"err", "out", "s.TVN", "s.mpg"}))
            << name;
    }
}

}  // namespace
}  // namespace tolvane
