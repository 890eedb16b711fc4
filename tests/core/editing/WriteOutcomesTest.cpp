// The outcomes of the write paths, from the in-place writer through the window's notices and the
// command line's lines and exit statuses, with a writer that fails part-way.
#include <gtest/gtest.h>

#include <cstdio>

#include "analysis/notices/OpenNotices.h"
#include "app/ProgramState.h"
#include "cli/Outcomes.h"
#include "editing/PaddedCopy.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "support/FaultyFileIo.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/ScriptedInteraction.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Writes through to the file until write number `failAt` (1-based), which fails; with
// `putBackFails` every write after it fails too, so the old bytes cannot be put back.
test::FaultyFileIo FailingWriter(int failAt, bool putBackFails) {
    test::FaultyFileIo io;
    // The first member is the 1-based number of the write that fails; the second makes every later
    // write fail as well, so the writer's attempt to put the old bytes back also fails.
    io.write = {failAt, putBackFails};
    return io;
}

// What the command line printed.
struct Printed {
    // Both streams are anonymous temporary files, so the command line's reporters can write to
    // real FILE handles that the test reads back afterwards.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Printed() {
        std::fclose(out);
        std::fclose(err);
    }
    cli::Output io() const { return {out, err}; }
    static std::string Read(std::FILE* f) {
        // The reporters leave the position at the end of what they wrote, so reading has to start
        // again from the beginning.
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
        return s;
    }
};

// Writes the synthetic stream to a temporary clip and fills CurrentInfo with its header positions
// and the default header bytes by hand, so the write paths can run without an analysis pass.
struct OpenStream {
    TempDir dir;
    // These rely on declaration order: dir must be built before the two paths made from it, and
    // stream before the constructor body writes it out.
    std::filesystem::path mpeg = dir / "clip.mpg";
    std::filesystem::path recovery = dir / "clip.TVN";
    test::SyntheticStream stream = test::BuildSyntheticStream();
    ProgramState state;
    OpenStream() {
        WriteBytes(mpeg, stream.bytes);
        const test::SyntheticStreamOptions o;
        state.CurrentInfo.SequenceHeaderPos = static_cast<std::int32_t>(stream.sequenceHeaderPos);
        state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(stream.audioHeaderPos);
        state.CurrentInfo.SequenceHeaderBytes = o.sequenceBytes;
        state.CurrentInfo.AudioHeaderBytes = o.audioBytes;
    }
    RewriteRequest Rewrite(FileIo* io) const {
        RewriteRequest r{mpeg.string(), recovery.string(), StartUpFieldValues(), true, false};
        // With StartUpFieldValues alone the header bytes might stay the same; a width change
        // ensures there is a real write to fail.
        r.fields.FrameWidth = "480";  // so that the sequence header's bytes change
        r.io = io;
        return r;
    }
};

// Two cases: if putting the old bytes back succeeds, the file counts as NotWritten and the exit
// status is 1; if that also fails, it counts as Damaged and the status is 3.
TEST(WriteOutcomes, AFailedWriteIsNotWrittenOrDamagedEndToEnd) {
    struct Case {
        bool putBackFails;
        InPlaceResult stream;
        int exitStatus;
    } cases[] = {{false, InPlaceResult::NotWritten, 1}, {true, InPlaceResult::Damaged, 3}};
    for (const Case& c : cases) {
        OpenStream f;
        // The sequence header is written, the audio header's write fails.
        auto writer = FailingWriter(3, c.putBackFails);
        test::ScriptedInteraction ui;
        const RewriteOutcome outcome =
            WriteHeaderValues(f.Rewrite(&writer), f.state.CurrentInfo, f.state.Rewrite, ui);
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.stream, c.stream);
        EXPECT_EQ(outcome.failure, RewriteFailure::WriteFailed);
        // The recovery file is still reported as Written although the stream write failed, and the
        // restore at the end of the loop depends on it.
        EXPECT_EQ(outcome.recovery, RecoveryFileResult::Written);
        // The file matches the original only when the put-back succeeded.
        EXPECT_EQ(ReadBytes(f.mpeg) == f.stream.bytes, !c.putBackFails);
        const bool damaged = c.stream == InPlaceResult::Damaged;
        EXPECT_EQ(ui.messages.back(), RewriteFailedMessage(f.mpeg.string(), damaged));
        // The "途中まで" wording appears only in the damaged message, so the two notices can be told
        // apart by it.
        EXPECT_EQ(ui.messages.back().find("途中まで") != std::string::npos, damaged);

        // Each case gets its own Printed, so the output of one case cannot leak into the next
        // one's checks.
        const Printed printed;
        EXPECT_EQ(cli::ReportRewrite(printed.io(), f.Rewrite(&writer), outcome), c.exitStatus);
        const std::string err = Printed::Read(printed.err);
        // An rfind from position 0 that returns 0 means stderr starts with the failure message.
        EXPECT_EQ(err.rfind(RewriteFailedMessage(f.mpeg.string(), damaged), 0), 0u) << err;
        EXPECT_EQ(err.find("restore it from its recovery file " + f.recovery.string()) !=
                      std::string::npos,
                  damaged)
            << err;
        // Even on failure, stdout carries only the notice that the recovery file was written.
        EXPECT_EQ(Printed::Read(printed.out), cli::RecoveryWrittenNotice(f.mpeg.string()) + "\n");

        // The recovery file puts the damaged file back.
        const RestoreOutcome restored = RestoreFromRecoveryFile(
            {f.mpeg.string(), f.recovery.string()}, f.state.CurrentInfo, f.state.Rewrite, ui);
        EXPECT_TRUE(restored);
        EXPECT_TRUE(ReadBytes(f.mpeg) == f.stream.bytes);
    }
}

TEST(WriteOutcomes, RestoreAndBatchTellDamagedToo) {
    OpenStream f;
    ProgramState state = f.state;
    test::ScriptedInteraction ui;
    // A null writer means a plain successful write, which leaves a rewritten file and its recovery
    // file for the restore below.
    ASSERT_TRUE(WriteHeaderValues(f.Rewrite(nullptr), state.CurrentInfo, state.Rewrite, ui));
    const std::string rewritten = ReadBytes(f.mpeg);

    // Every write from the second one onward fails, so the restore leaves the file partly written
    // and is reported as Damaged.
    auto restoreWriter = FailingWriter(2, true);
    RestoreRequest restore{f.mpeg.string(), f.recovery.string(), false, &restoreWriter};
    const RestoreOutcome restored =
        RestoreFromRecoveryFile(restore, state.CurrentInfo, state.Rewrite, ui);
    EXPECT_EQ(restored.stream, InPlaceResult::Damaged);
    EXPECT_EQ(ui.messages.back(), std::string(messages::kRestoreFailed) + messages::kPartlyWritten);
    const Printed printed;
    // A damaged restore gives the same exit status 3 as a damaged rewrite.
    EXPECT_EQ(cli::ReportRestore(printed.io(), restore, restored), 3);

    // The failed restore left the clip partly written, so it is reset to the original bytes before
    // the batch runs.
    WriteBytes(f.mpeg, f.stream.bytes);
    auto batchWriter = FailingWriter(3, true);
    BatchOptions options;
    options.io = &batchWriter;
    FieldValues wider = StartUpFieldValues();
    wider.FrameWidth = "480";  // so that the sequence header's write changes its bytes
    const auto outcomes = RewriteBatch(
        {f.mpeg.string()}, [&] { return wider; }, options);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].rewrite.stream, InPlaceResult::Damaged);
    // The batch log holds exactly one entry, the damaged form of the failure line, and ReportBatch
    // prints that same line.
    EXPECT_EQ(BatchLog(outcomes),
              std::vector<std::string>{BatchRewriteFailedEntry(f.mpeg.string(), true)});
    const Printed batchPrinted;
    EXPECT_EQ(cli::ReportBatch(batchPrinted.io(), outcomes), 3);
    EXPECT_EQ(Printed::Read(batchPrinted.out),
              BatchRewriteFailedEntry(f.mpeg.string(), true) + "\n");
}

TEST(WriteOutcomes, TheCommandLineRefusesToRewriteWithoutItsRecoveryFile) {
    TempDir dir;
    const std::string original = ReadBytes(test::Fixture("mplex-vcd.mpg"));
    for (const char* command : {"write", "batch"}) {
        const auto file = dir / (std::string(command) + ".mpg");
        const auto recovery = dir / (std::string(command) + ".TVN");
        WriteBytes(file, original);
        // With the recovery write blocked, the command exits with 1 and leaves the clip untouched.
        std::filesystem::create_directory(recovery);  // a folder where the recovery file would go
        const auto r = test::RunCli({command, "--vcd", "--fps", "25.000", file.string()});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_TRUE(ReadBytes(file) == original) << command;
        const std::string message = RecoveryFailedMessage(recovery.string());
        EXPECT_NE((r.out + r.err).find(message), std::string::npos) << r.out << r.err;
        // --no-recovery skips the recovery file, so the folder in its place no longer stops the
        // rewrite.
        EXPECT_EQ(
            test::RunCli({command, "--no-recovery", "--fps", "25.000", file.string()}).exitCode, 0);
        EXPECT_FALSE(ReadBytes(file) == original) << command;
    }
}

TEST(BatchRun, AFileListedTwiceIsRewrittenOnceAndKeepsItsOriginalRecoveryBytes) {
    TempDir dir;
    const test::SyntheticStream stream = test::BuildSyntheticStream();
    WriteBytes(dir / "clip.mpg", stream.bytes);
    std::filesystem::create_symlink(dir / "clip.mpg", dir / "link.mpg");
    FieldValues fields = StartUpFieldValues();
    fields.FrameWidth = "480";
    // The symlink and the repeated path both lead to the same file, and one outcome comes back for
    // all three entries.
    const auto outcomes = RewriteBatch(
        {(dir / "clip.mpg").string(), (dir / "link.mpg").string(), (dir / "clip.mpg").string()},
        [&] { return fields; }, BatchOptions{});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].rewrite);
    const auto saved = ReadRecoveryFile(dir / "clip.TVN");
    ASSERT_EQ(saved.status, RecoveryReadStatus::Ok);
    // A second pass over the already rewritten file would have saved the 480-width bytes; the
    // recovery file still holds the stream's first bytes.
    EXPECT_EQ(saved.record.sequenceHeaderBytes, test::SyntheticStreamOptions{}.sequenceBytes);
}

TEST(Progress, AnObserverStopsTheBatchAndTheCopy) {
    TempDir dir;
    const test::SyntheticStream stream = test::BuildSyntheticStream();
    std::vector<std::string> files;
    for (const char* name : {"a.mpg", "b.mpg", "c.mpg"}) {
        WriteBytes(dir / name, stream.bytes);
        files.push_back((dir / name).string());
    }
    // The observer is told about a total of 3 files. It returns true while done is 0 and false
    // once done reaches 1, so only the first file is rewritten.
    ProgressFunction stopAtSecond([](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 3u);
        return done < 1;
    });
    // StartUpFieldValues itself serves as the factory for every file's values.
    const auto outcomes = RewriteBatch(files, StartUpFieldValues, BatchOptions{}, &stopAtSecond);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].path, files[0]);
    EXPECT_TRUE(ReadBytes(dir / "b.mpg") == stream.bytes);

    const test::SyntheticStreamOptions o;
    MpegInfo info;
    // Unlike OpenStream, the copy also needs the video padding pack size, so the info is filled in
    // here by hand.
    info.VideoPaddingPackSize = static_cast<std::int32_t>(stream.videoPaddingPackSize);
    info.SequenceHeaderPos = static_cast<std::int32_t>(stream.sequenceHeaderPos);
    info.AudioHeaderPos = static_cast<std::int32_t>(stream.audioHeaderPos);
    info.SequenceHeaderBytes = o.sequenceBytes;
    info.AudioHeaderBytes = o.audioBytes;
    // This observer refuses from its first call, so the copy reports failure.
    ProgressFunction stop([](std::uint64_t, std::uint64_t) { return false; });
    PaddedCopyRequest copy{
        files[0], (dir / "a_Tolv.MPG").string(), info, StartUpFieldValues(), nullptr, &stop};
    EXPECT_FALSE(WritePaddedCopy(copy));
    // Running the same request without the observer succeeds, which shows that the earlier failure
    // came from the observer alone.
    copy.progress = nullptr;
    EXPECT_TRUE(WritePaddedCopy(copy));
}

}  // namespace
}  // namespace tolvane
