/*
 * Checks the recovery file and the in-place header rewrite that writes it. The record encoding and
 * the reader's statuses are tested on bytes alone, and the path rule on names alone. The rest run
 * on a synthetic stream through `OpenFile`, whose `ProgramState` carries the header positions and
 * bytes from `WriteHeaderValues` to `RestoreFromRecoveryFile`. A rewrite saves the old header
 * bytes to the recovery file before changing ten bytes of the stream. Any value or position it
 * cannot use makes it fail before either file is touched, and the user is told in a set order by
 * messages or by one mascot script.
 */
#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "editing/HeaderRewrite.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/SyntheticStream.h"
#include "support/Unwritable.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::ScriptedInteraction;
using test::TempDir;
using test::WriteBytes;

// Sequence header at 4677 with its eight bytes, audio frame header at 7001 with its two; the
// layout test below expects exactly these.
const RecoveryRecord kRecord{
    4677, {0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA4}, 7001, {0xB0, 0x04}};

TEST(RecoveryFile, LayoutIsExactToTheByte) {
    const std::string bytes = EncodeRecoveryRecord(kRecord);
    // A 2-byte length, the 31-character identification text, then 18 bytes of record: 2 + 31 + 18
    // = 51.
    ASSERT_EQ(bytes.size(), 51u);
    // The leading two bytes are the text's length, 31, low byte first.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x1F\x00", 2));
    EXPECT_EQ(bytes.substr(2, 31), "Halvorn. Tolvane recovery file.");
    // The 18 record bytes: 4677 = 0x1245 stored low byte first as 45 12 00 00, the eight sequence
    // bytes, 7001 = 0x1B59 as 59 1B 00 00, then the two audio bytes.
    EXPECT_EQ(bytes.substr(33), std::string("\x45\x12\x00\x00\x16\x00\xF0\xC4\x02\xCE\xE0\xA4"
                                            "\x59\x1B\x00\x00\xB0\x04",
                                            18));
}

TEST(RecoveryFile, ReadsBackAndTellsMissingFromWrong) {
    TempDir dir;
    const std::string good = EncodeRecoveryRecord(kRecord);
    std::string oneCharOff = good;
    // Index 10 lies inside the text (bytes 2 to 32), so the length still fits but the text
    // differs.
    oneCharOff[10] = 'x';
    std::string shortLength = good;
    // A length of 30 still lies inside the file, so the reader compares a shorter text and reports
    // a wrong identification rather than truncation.
    shortLength[0] = 30;
    std::string pastEnd = good;
    // A length of 100 reaches past the 51 bytes, which counts as a truncated file.
    pastEnd[0] = 100;
    std::string negative = good;
    // With 0xFF as its high byte the 16-bit length reads as negative, and is treated like a file
    // cut short.
    negative[1] = '\xFF';
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        RecoveryReadStatus expected;
    } cases[] = {
        {"good", good, RecoveryReadStatus::Ok},
        {"missing", std::nullopt, RecoveryReadStatus::MissingOrTruncated},
        {"empty", std::string(), RecoveryReadStatus::MissingOrTruncated},
        {"one character differs", oneCharOff, RecoveryReadStatus::WrongIdentification},
        {"length of 30 inside the file", shortLength, RecoveryReadStatus::WrongIdentification},
        {"length past the end", pastEnd, RecoveryReadStatus::MissingOrTruncated},
        {"negative length", negative, RecoveryReadStatus::MissingOrTruncated},
        {"ends inside the 18 bytes", good.substr(0, 45), RecoveryReadStatus::MissingOrTruncated},
    };
    // One path is reused for every case, so it is removed first; otherwise the "missing" case
    // would find the previous case's file.
    for (const Case& c : cases) {
        const auto path = dir / "clip.TVN";
        std::filesystem::remove(path);
        if (c.content) WriteBytes(path, *c.content);
        const auto result = ReadRecoveryFile(path);
        EXPECT_EQ(result.status, c.expected) << c.name;
        // The record is only meaningful on Ok, so it is compared only then.
        if (c.expected == RecoveryReadStatus::Ok) {
            EXPECT_EQ(result.record, kRecord);
        }
    }
}

TEST(RecoveryFile, PathReplacesMpgAndDatOnly) {
    struct Case {
        const char* mpeg;
        bool replaceDat;
        const char* expected;
    } cases[] = {
        {"/v/clip.mpg", true, "/v/clip.TVN"},      {"/v/CLIP.MPG", true, "/v/CLIP.TVN"},
        {"/v/clip.m1v", true, "/v/clip.m1v.TVN"},  {"/v/clip.dat", true, "/v/clip.TVN"},
        {"/v/clip.dat", false, "/v/clip.dat.TVN"}, {"/v/clip.mpeg", false, "/v/clip.mpeg.TVN"},
    };
    // Only .mpg (in either case) and, when replaceDat is set, .dat are replaced by .TVN; any other
    // extension keeps its name and gets .TVN appended.
    for (const Case& c : cases) EXPECT_EQ(RecoveryPathFor(c.mpeg, c.replaceDat), c.expected);
}

// A synthetic Video-CD-like file opened as the main window would hold it.
struct OpenFile {
    // Declared before the paths because members are built in order, and `mpeg` and `recovery` are
    // formed from `dir`.
    TempDir dir;
    std::filesystem::path mpeg = dir / "clip.mpg";
    std::filesystem::path recovery = dir / "clip.TVN";
    test::SyntheticStream stream;
    ProgramState state;
    // Records the messages and mascot scripts the code under test sends, so the tests can check
    // their text and order.
    ScriptedInteraction ui;

    // Whatever options are passed, the sequence and audio bytes are replaced by these; the other
    // options still shape the stream.
    explicit OpenFile(test::SyntheticStreamOptions options = {}) {
        options.sequenceBytes = {0x16, 0x00, 0xF0, 0x33,
                                 0x02, 0xCE, 0xE0, 0xA4};  // 25 fps, aspect 3
        options.audioBytes = {0xA4, 0xC4};                 // mono
        stream = test::BuildSyntheticStream(options);
        WriteBytes(mpeg, stream.bytes);
        // CurrentInfo is filled as an analysis would leave it: the positions and the original
        // bytes, which a rewrite copies into the recovery file.
        MpegInfo& info = state.CurrentInfo;
        // Positions are 1-based: `At` and the tests subtract 1 before indexing the bytes.
        info.SequenceHeaderPos = static_cast<std::int32_t>(stream.sequenceHeaderPos);
        info.AudioHeaderPos = static_cast<std::int32_t>(stream.audioHeaderPos);
        info.SequenceHeaderBytes = options.sequenceBytes;
        info.AudioHeaderBytes = options.audioBytes;
    }
    // The start-up field values are what the rewrite encodes into the ten header bytes.
    RewriteRequest Rewrite(bool withRecovery = true) const {
        return RewriteRequest{mpeg.string(), recovery.string(), StartUpFieldValues(), withRecovery,
                              false};
    }
    std::string At(std::int64_t pos, std::size_t n) const {
        return ReadBytes(mpeg).substr(static_cast<std::size_t>(pos - 1), n);
    }
};

TEST(HeaderRewrite, WritesTenBytesAfterTheRecoveryFileAndTellsTheUserInOrder) {
    OpenFile f;
    ASSERT_TRUE(WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui));
    ReportRewriteDone(f.state.Rewrite, f.ui);
    // The expected stream is the original with the start-up values' eight sequence bytes and two
    // audio bytes put in. These are the same bytes as `kRecord` holds, and no other byte and not
    // the length changes.
    std::string expected = f.stream.bytes;
    expected.replace(static_cast<std::size_t>(f.stream.sequenceHeaderPos - 1), 8,
                     std::string("\x16\x00\xF0\xC4\x02\xCE\xE0\xA4", 8));
    expected.replace(static_cast<std::size_t>(f.stream.audioHeaderPos - 1), 2, "\xB0\x04");
    EXPECT_TRUE(ReadBytes(f.mpeg) == expected);  // only the ten header bytes changed
    // The recovery record keeps the bytes from before the rewrite, as CurrentInfo held them.
    RecoveryRecord saved{static_cast<std::int32_t>(f.stream.sequenceHeaderPos),
                         f.state.CurrentInfo.SequenceHeaderBytes,
                         static_cast<std::int32_t>(f.stream.audioHeaderPos),
                         f.state.CurrentInfo.AudioHeaderBytes};
    // The record's bytes as they always were, then the trailer naming the stream.
    EXPECT_EQ(ReadBytes(f.recovery).substr(0, 51), EncodeRecoveryRecord(saved));
    const RecoveryReadResult read = ReadRecoveryFile(f.recovery);
    ASSERT_TRUE(read.trailer);
    EXPECT_EQ(read.trailer->streamName, "clip.mpg");
    // The trailer's size is that of the stream, which the rewrite does not lengthen.
    EXPECT_EQ(read.trailer->streamSize, f.stream.bytes.size());
    EXPECT_TRUE(read.trailer->furtherPlaces.empty());
    // The recovery notice comes before the completion message.
    EXPECT_EQ(f.ui.messages,
              (std::vector<std::string>{
                  "復元用ファイルを書き込みました。復元ボタンで書換る前の状態に戻せます。",
                  "書換えが終了しました。"}));
}

// With the mascot present both notices go into one script, the completion text first, and no
// message box is shown.
TEST(HeaderRewrite, WithTheMascotOneScriptCarriesTheRecoveryNotice) {
    OpenFile f;
    f.ui.mascotAvailable = true;
    ASSERT_TRUE(WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui));
    ReportRewriteDone(f.state.Rewrite, f.ui);
    ASSERT_EQ(f.ui.scripts.size(), 1u);
    EXPECT_EQ(f.ui.scripts[0].rfind(
                  "\\h\\s[0]MPEGファイルの書換えが終了しました。\\n\\n\\h\\s[0]\\w8\\w8また、", 0),
              0u);
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(HeaderRewrite, WithoutTheRecoveryOptionNoRecoveryFileIsTouched) {
    OpenFile f;
    WriteBytes(f.recovery, "older generation");
    ASSERT_TRUE(WriteHeaderValues(f.Rewrite(/*withRecovery=*/false), f.state.CurrentInfo,
                                  f.state.Rewrite, f.ui));
    // An existing recovery file is left as it was, and no recovery notice is given.
    EXPECT_EQ(ReadBytes(f.recovery), "older generation");
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(HeaderRewrite, ARewriteThatCannotBeMadeChangesNoFile) {
    struct Case {
        const char* name;
        std::function<void(OpenFile&, RewriteRequest&)> spoil;
    } cases[] = {
        {"value too wide",
         [](OpenFile&, RewriteRequest& r) { r.fields.VideoBitRate = "104857500"; }},
        {"list without selection",
         [](OpenFile&, RewriteRequest& r) { r.fields.FrameRate.reset(); }},
        {"no audio frame header",
         [](OpenFile& f, RewriteRequest&) { f.state.CurrentInfo.AudioHeaderPos = 0; }},
        {"position past the end",
         [](OpenFile& f, RewriteRequest&) {
             // With 1-based positions, a header starting at the file's size would run past the
             // end.
             f.state.CurrentInfo.AudioHeaderPos = static_cast<std::int32_t>(f.stream.bytes.size());
         }},
        {"file gone", [](OpenFile& f, RewriteRequest&) { std::filesystem::remove(f.mpeg); }},
    };
    for (const Case& c : cases) {
        OpenFile f;
        // An older recovery file is planted to prove a failed rewrite does not replace it.
        WriteBytes(f.recovery, "older generation");
        RewriteRequest request = f.Rewrite();
        c.spoil(f, request);
        const std::string before = ReadBytes(f.mpeg);
        EXPECT_FALSE(WriteHeaderValues(request, f.state.CurrentInfo, f.state.Rewrite, f.ui))
            << c.name;
        // Both files unchanged shows every check runs before the recovery file is written.
        EXPECT_TRUE(ReadBytes(f.mpeg) == before) << c.name;
        EXPECT_EQ(ReadBytes(f.recovery), "older generation") << c.name;
        // Every kind of failure gives the same single message naming the stream.
        EXPECT_EQ(f.ui.messages,
                  std::vector<std::string>{"\"" + f.mpeg.string() + "\"の書き換えに失敗しました。"})
            << c.name;
    }
}

TEST(HeaderRewrite, AReadOnlyFileIsReportedAndLeftAlone) {
    OpenFile f;
    const std::string before = ReadBytes(f.mpeg);
    test::Unwritable readOnly(f.mpeg);
    // Permission bits do not stop root, so the test is skipped where the file cannot be made
    // unwritable.
    if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make the file unwritable for root";
    EXPECT_FALSE(WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_TRUE(ReadBytes(f.mpeg) == before);
    // The recovery file is not created when the stream itself cannot be written.
    EXPECT_FALSE(std::filesystem::exists(f.recovery));
    EXPECT_EQ(f.ui.messages,
              std::vector<std::string>{"\"" + f.mpeg.string() + "\"の書き換えに失敗しました。"});
    const RestoreRequest restore{f.mpeg.string(), f.recovery.string(), false};
    // A recovery file is written by hand so the restore reaches the stream and fails on its
    // read-only state.
    WriteBytes(f.recovery,
               EncodeRecoveryRecord({static_cast<std::int32_t>(f.stream.sequenceHeaderPos),
                                     {},
                                     static_cast<std::int32_t>(f.stream.audioHeaderPos),
                                     {}}));
    EXPECT_FALSE(RestoreFromRecoveryFile(restore, f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_EQ(f.ui.messages.back(), "ファイルの復元に失敗しました。");
    EXPECT_TRUE(ReadBytes(f.mpeg) == before);
}

TEST(HeaderRewrite, PlaybackRemarkGoesIntoTheFailureScript) {
    OpenFile f;
    f.ui.mascotAvailable = true;
    RewriteRequest request = f.Rewrite();
    request.playbackWindowShown = true;
    // An unparseable width makes the rewrite fail; with the playback window shown, the failure
    // script adds the playback remark after the failure text.
    request.fields.FrameWidth = "x";
    EXPECT_FALSE(WriteHeaderValues(request, f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_EQ(f.ui.scripts,
              std::vector<std::string>{"\\h\\s[0]MPEGファイルの書き換えに失敗しました。\\n\\n"
                                       "\\u\\s[10]再生中は、書き換えできないやね。\\n\\n"});
}

TEST(HeaderRewrite, RecoveryFileFailureStillRewritesTheFile) {
    OpenFile f;
    RewriteRequest request = f.Rewrite();
    // The recovery file cannot be created in a folder that does not exist. The rewrite still
    // succeeds, reports the path it could not write, and writes the new audio bytes.
    request.recoveryPath = (f.dir / "no-such-folder" / "clip.TVN").string();
    EXPECT_TRUE(WriteHeaderValues(request, f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_EQ(f.ui.messages, std::vector<std::string>{"\"" + request.recoveryPath +
                                                      "\"の書き込みに失敗しました。"});
    EXPECT_EQ(f.At(f.stream.audioHeaderPos, 2), "\xB0\x04");
}

TEST(Restore, RewriteThenRestoreGivesBackTheFileByteForByteAndTwiceChangesNothing) {
    OpenFile f;
    const std::string original = ReadBytes(f.mpeg);
    ASSERT_TRUE(WriteHeaderValues(f.Rewrite(), f.state.CurrentInfo, f.state.Rewrite, f.ui));
    ASSERT_FALSE(ReadBytes(f.mpeg) == original);
    f.state.CurrentInfo = MpegInfo{};  // the restore takes its positions from the recovery file
    const RestoreRequest restore{f.mpeg.string(), f.recovery.string(), false};
    ASSERT_TRUE(RestoreFromRecoveryFile(restore, f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_TRUE(ReadBytes(f.mpeg) == original);
    EXPECT_EQ(f.state.CurrentInfo.AudioHeaderPos, f.stream.audioHeaderPos);
    // A second restore writes the same saved bytes again, so the stream stays the original.
    ASSERT_TRUE(RestoreFromRecoveryFile(restore, f.state.CurrentInfo, f.state.Rewrite, f.ui));
    EXPECT_TRUE(ReadBytes(f.mpeg) == original);
    ReportRestoreDone(f.ui);
    EXPECT_EQ(f.ui.messages.back(), "復元が終了しました。");
}

TEST(Restore, FailuresReportAndWriteNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> recovery;
        const char* message;
    } cases[] = {
        {"no recovery file", std::nullopt, "復元用ファイルが不正または存在しません。"},
        {"wrong text", std::string("\x1F\x00", 2) + std::string(31, 'x') + std::string(18, '\0'),
         "復元用ファイルが不正です。"},
        {"position past the end", EncodeRecoveryRecord({999999, {}, 10, {}}),
         "ファイルの復元に失敗しました。"},
        {"audio position 0", EncodeRecoveryRecord({30, {1, 2, 3, 4, 5, 6, 7, 8}, 0, {}}),
         "ファイルの復元に失敗しました。"},
    };
    for (const Case& c : cases) {
        OpenFile f;
        if (c.recovery) WriteBytes(f.recovery, *c.recovery);
        const std::string before = ReadBytes(f.mpeg);
        EXPECT_FALSE(RestoreFromRecoveryFile({f.mpeg.string(), f.recovery.string(), false},
                                             f.state.CurrentInfo, f.state.Rewrite, f.ui));
        EXPECT_TRUE(ReadBytes(f.mpeg) == before) << c.name;  // same bytes, same length
        EXPECT_EQ(f.ui.messages, std::vector<std::string>{c.message}) << c.name;
    }
}

}  // namespace
}  // namespace tolvane
