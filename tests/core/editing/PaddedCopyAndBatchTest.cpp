/*
 * Exercises two ways of writing header fields into MPEG files, using synthetic streams built in
 * temporary folders and a ScriptedInteraction that records questions, messages and mascot scripts.
 * The padded copy duplicates the source's first pack into a new file, copies in bounded blocks and
 * writes the packed fields at shifted positions. On any failure it leaves no output file. The
 * batch path finds headers with its own search and rewrites files in place. Each file optionally
 * keeps some stored values and gets a recovery file, and a file that cannot be rewritten gets one
 * log entry and stays unchanged.
 */
#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderBytes.h"
#include "editing/PaddedCopy.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/StreamBuilder.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::ScriptedInteraction;
using test::SyntheticStreamOptions;
using test::TempDir;
using test::WriteBytes;

// Copies the stream builder's reported layout and the header bytes it was given into the MpegInfo
// that the copy functions read.
MpegInfo InfoOf(const test::SyntheticStream& s, const SyntheticStreamOptions& o) {
    MpegInfo info;
    info.VideoPaddingPackSize = static_cast<std::int32_t>(s.videoPaddingPackSize);
    info.SequenceHeaderPos = static_cast<std::int32_t>(s.sequenceHeaderPos);
    info.AudioHeaderPos = static_cast<std::int32_t>(s.audioHeaderPos);
    info.SequenceHeaderBytes = o.sequenceBytes;
    info.AudioHeaderBytes = o.audioBytes;
    return info;
}

// A ".mpg" extension in either case is replaced by "_Tolv.MPG". Any other extension stays, and
// "_Tolv.MPG" is appended to the whole name.
TEST(PaddedCopy, OutputNameRule) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {{"/v/movie.mpg", "/v/movie_Tolv.MPG"},
                 {"/v/MOVIE.MPG", "/v/MOVIE_Tolv.MPG"},
                 {"/v/movie.mpeg", "/v/movie.mpeg_Tolv.MPG"}};
    for (const Case& c : cases) EXPECT_EQ(PaddedCopyPath(c.source), c.expected);
}

TEST(PaddedCopy, DuplicatesTheFirstPackMarksItAudioAndWritesTheFieldsAtShiftedPositions) {
    TempDir dir;
    SyntheticStreamOptions o;
    o.sequenceBytes = {0x16, 0x00, 0xF0, 0x33, 0x02, 0xCE, 0xE0, 0xA5};
    const auto stream = test::BuildSyntheticStream(o);
    const auto source = dir / "clip.mpg";
    WriteBytes(source, stream.bytes);
    ProgramState state;
    state.CurrentInfo = InfoOf(stream, o);
    ScriptedInteraction ui;
    ASSERT_TRUE(
        InsertAudioPaddingPack(source.string(), StartUpFieldValues(), state.CurrentInfo, ui));

    const std::string out = ReadBytes(dir / "clip_Tolv.MPG");
    // s is the first pack's size. That pack is written once before the whole source, so the output
    // grows by exactly s.
    const std::size_t s = 2324;
    ASSERT_EQ(out.size(), stream.bytes.size() + s);
    std::string expected = stream.bytes.substr(0, s) + stream.bytes;
    // The byte at offset 25 of the original first pack, which now sits at offset s, is set to
    // 0xC0.
    expected[s + 25] = '\xC0';
    // Header positions are 1-based, hence the -1, and move by s. Byte 3 changes from 0x33 to the
    // packed 0xC4, while the last byte keeps the stored 0xA5.
    expected.replace(static_cast<std::size_t>(stream.sequenceHeaderPos) + s - 1, 8,
                     std::string("\x16\x00\xF0\xC4\x02\xCE\xE0\xA5", 8));
    expected.replace(static_cast<std::size_t>(stream.audioHeaderPos) + s - 1, 2, "\xB0\x04");
    EXPECT_TRUE(out == expected);
    // The source is left unchanged, and no recovery file is created.
    EXPECT_TRUE(ReadBytes(source) == stream.bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
    // One confirmation naming the output path comes first, then the completion message.
    EXPECT_EQ(ui.events, (std::vector<std::string>{
                             "ask: " + (dir / "clip_Tolv.MPG").string() + " を作成します。",
                             "message: ファイルを作成しました。"}));
}

// A 12,000,000-byte source is copied as 5M, 5M, 2M. Exactly 5M is one block with no empty trailing
// block. The callback receives each block size.
TEST(PaddedCopy, CopiesInBlocksOfAtMostFiveMillionBytes) {
    TempDir dir;
    for (auto [size, blocks] : {std::pair<std::size_t, std::vector<std::size_t>>{
                                    12'000'000, {5'000'000, 5'000'000, 2'000'000}},
                                {5'000'000, {5'000'000}}}) {
        SyntheticStreamOptions o;
        auto stream = test::BuildSyntheticStream(o);
        // Zero bytes are appended, so the header positions the builder reported still hold.
        stream.bytes.resize(size, '\x00');
        WriteBytes(dir / "big.mpg", stream.bytes);
        std::vector<std::size_t> seen;
        PaddedCopyRequest r{(dir / "big.mpg").string(), (dir / "big_Tolv.MPG").string(),
                            InfoOf(stream, o), StartUpFieldValues(),
                            [&](std::size_t b) { seen.push_back(b); }};
        ASSERT_TRUE(WritePaddedCopy(r));
        EXPECT_EQ(seen, blocks);
        EXPECT_EQ(std::filesystem::file_size(dir / "big_Tolv.MPG"), size + 2324);
    }
}

// Each spoil breaks one input: no video padding pack size, an audio header position of 0, or a bit
// rate too large to pack. All three end with the same write-failure script.
TEST(PaddedCopy, FailuresCreateNoFileAndLeaveTheSourceUntouched) {
    struct Case {
        const char* name;
        std::function<void(MpegInfo&, FieldValues&)> spoil;
    } cases[] = {
        {"no video padding pack", [](MpegInfo& i, FieldValues&) { i.VideoPaddingPackSize = 0; }},
        {"no audio frame header", [](MpegInfo& i, FieldValues&) { i.AudioHeaderPos = 0; }},
        {"value too wide", [](MpegInfo&, FieldValues& f) { f.VideoBitRate = "104857500"; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SyntheticStreamOptions o;
        const auto stream = test::BuildSyntheticStream(o);
        WriteBytes(dir / "clip.mpg", stream.bytes);
        ProgramState state;
        state.CurrentInfo = InfoOf(stream, o);
        FieldValues fields = StartUpFieldValues();
        c.spoil(state.CurrentInfo, fields);
        ScriptedInteraction ui;
        // With the mascot available, scripts are recorded in ui.scripts.
        ui.mascotAvailable = true;
        EXPECT_FALSE(
            InsertAudioPaddingPack((dir / "clip.mpg").string(), fields, state.CurrentInfo, ui))
            << c.name;
        // A count of one means the folder still holds only the source file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.name;
        EXPECT_TRUE(ReadBytes(dir / "clip.mpg") == stream.bytes) << c.name;
        EXPECT_EQ(ui.scripts.back(),
                  "\\h\\s[0]ファイルの書き込みに失敗しました。\\u\\s[10]"
                  "ディスクの空き容量が足りないかも。");
    }
}

// The single false answer declines the first OK/Cancel prompt. CurrentInfo stays
// default-constructed here, and the call is expected to report cancellation.
TEST(PaddedCopy, CancelWritesNothingAfterTheFirstScript) {
    TempDir dir;
    WriteBytes(dir / "clip.mpg", test::BuildSyntheticStream().bytes);
    ProgramState state;
    ScriptedInteraction ui;
    ui.mascotAvailable = true;
    ui.okCancelAnswers = {false};
    bool cancelled = false;
    EXPECT_FALSE(InsertAudioPaddingPack((dir / "clip.mpg").string(), StartUpFieldValues(),
                                        state.CurrentInfo, ui, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip_Tolv.MPG"));
    EXPECT_EQ(ui.scripts,
              std::vector<std::string>{
                  "\\h\\s[0]"
                  "オーディオのパディングパックを追加する場合は\\n新しいファイルが作成されます。"});
}

// A batch file: a synthetic stream with given header bytes.
struct BatchFile {
    std::filesystem::path path;
    test::SyntheticStream stream;
    // Rereads the file on every call and returns the 8 bytes starting at the 1-based sequence
    // header position.
    std::array<std::uint8_t, 8> Sequence() const {
        std::array<std::uint8_t, 8> b{};
        const std::string bytes = ReadBytes(path);
        for (std::size_t i = 0; i < 8; ++i)
            b[i] = static_cast<std::uint8_t>(
                bytes[static_cast<std::size_t>(stream.sequenceHeaderPos) - 1 + i]);
        return b;
    }
    // Index audioHeaderPos in 0-based terms is the second byte of the 1-based audio header, which
    // is the audio4 value given to MakeBatchFile.
    std::uint8_t AudioByte4() const {
        return static_cast<std::uint8_t>(
            ReadBytes(path)[static_cast<std::size_t>(stream.audioHeaderPos)]);
    }
};

// rateByte becomes sequence byte 3, vbvByte7 becomes byte 6, and audio4 becomes the second audio
// header byte.
BatchFile MakeBatchFile(const TempDir& dir, const std::string& name, std::uint8_t rateByte,
                        std::uint8_t vbvByte7, std::uint8_t audio4) {
    SyntheticStreamOptions o;
    o.sequenceBytes = {0x16, 0x00, 0xF0, rateByte, 0x02, 0xCE, vbvByte7, 0xA0};
    o.audioBytes = {0xB0, audio4};
    BatchFile f{dir / name, test::BuildSyntheticStream(o)};
    WriteBytes(f.path, f.stream.bytes);
    return f;
}

// The positions found must equal those the builder reports. A stream with no audio yields nothing.
TEST(Batch, FindsTheHeadersByItsOwnSearch) {
    const auto stream = test::BuildSyntheticStream();
    const auto found = FindBatchHeaders(stream.bytes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sequenceHeaderPos, stream.sequenceHeaderPos);
    EXPECT_EQ(found->audioHeaderPos, stream.audioHeaderPos);
    EXPECT_EQ(found->audioBytes, (std::array<std::uint8_t, 2>{0xB0, 0x04}));
    SyntheticStreamOptions videoOnly;
    videoOnly.audio = false;
    EXPECT_FALSE(FindBatchHeaders(test::BuildSyntheticStream(videoOnly).bytes));
    // A test that needs a byte past what was read fails the file.
    EXPECT_FALSE(FindBatchHeaders(
        std::string_view(stream.bytes).substr(0, static_cast<std::size_t>(stream.audioHeaderPos))));
}

// The sequence header is the video payload's: a start code in an audio or padding payload before
// it is not patched, and a header that a pack header splits is not rewritten at all (its 8 bytes
// are not one piece); the file stays as it was.
TEST(Batch, SequenceHeaderFromTheVideoPayloadInOnePiece) {
    using namespace test;
    // A sequence start code placed inside an audio packet and a 0xBE packet, both ahead of the
    // video, must not be taken as the header.
    const std::string decoy =
        Bytes({0x00, 0x00, 0x01, 0xB3, 0x2C, 0x02, 0x40, 0x33, 0x11, 0x22, 0xE0, 0x18});
    const std::string audio = Pack(Packet(0xC0, BufferAndPts(), Layer2Frames(0xB0, 0x04, 2)));
    const std::string header = SequenceHeader();
    const std::string decoyed =
        Pack(Packet(0xC0, BufferAndPts(), decoy) + Packet(0xBE, "", decoy)) +
        Pack(Packet(0xE0, BufferAndPts(), header + PictureStart())) + audio;
    const auto found = FindBatchHeaders(decoyed);
    ASSERT_TRUE(found);
    // The header found lies in the second pack, past the 2324-byte decoy pack, and the audio
    // header lies in the third.
    EXPECT_EQ(found->sequenceHeaderPos, 2324 + 12 + 6 + 7 + 4 + 1);
    EXPECT_EQ(found->sequenceBytes[0], 0x16);
    EXPECT_EQ(found->audioHeaderPos, 2 * 2324 + 12 + 6 + 7 + 2 + 1);

    // Cutting the header after 9 bytes puts it in two packs, so no 8-byte run holds the whole
    // header.
    const std::string split = Pack(Packet(0xE0, BufferAndPts(), header.substr(0, 9)), 0) +
                              Pack(Packet(0xE0, BufferAndPts(), header.substr(9))) + audio;
    EXPECT_FALSE(FindBatchHeaders(split));
    TempDir dir;
    WriteBytes(dir / "split.mpg", split);
    // StartUpFieldValues is passed as the function that supplies field values. One outcome comes
    // back, with rewrite false and the bytes unchanged.
    const auto outcomes = RewriteBatch({(dir / "split.mpg").string()}, StartUpFieldValues, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].rewrite);
    EXPECT_EQ(ReadBytes(dir / "split.mpg"), split);
}

// Default BatchOptions keep the film and PAL rates, the file's own VBV bits and any non-mono mode.
// The field values are still read once per file.
TEST(Batch, KeepOptionsKeepFilmAndPalRatesOwnVbvAndNonMonoModes) {
    TempDir dir;
    // 23.976 (code 1), 25 (code 3); VBV byte 7 E8 -> own VBV bits; joint stereo (0x44), mono
    // (0xC4).
    const auto film = MakeBatchFile(dir, "film.mpg", 0x31, 0xE8, 0x44);
    const auto pal = MakeBatchFile(dir, "pal.mpg", 0x33, 0xE8, 0xC4);
    const std::vector<std::string> files{film.path.string(), pal.path.string()};
    std::size_t asked = 0;
    const auto log = RunBatch(
        files,
        [&] {
            ++asked;
            return StartUpFieldValues();
        },
        BatchOptions{});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(asked, 2u);                 // the main window's values are read for every file
    EXPECT_EQ(film.Sequence()[3], 0xC1);  // aspect from the window, 23.976 kept
    EXPECT_EQ(pal.Sequence()[3], 0x83);   // 25 kept, with PAL's aspect ratio 0.9157
    EXPECT_EQ(film.Sequence()[6], 0xE8);  // own VBV bits, bit rate bits and marker
    EXPECT_EQ(film.Sequence()[7], 0xA0);
    EXPECT_EQ(film.AudioByte4(), 0x44);  // joint stereo kept
    EXPECT_EQ(pal.AudioByte4(), 0x04);   // mono becomes stereo
    // One recovery file a file, holding its unchanged bytes; ".mpg" becomes ".TVN".
    const auto saved = ReadRecoveryFile(dir / "film.TVN");
    ASSERT_EQ(saved.status, RecoveryReadStatus::Ok);
    EXPECT_EQ(saved.record.sequenceHeaderBytes[3], 0x31);
    EXPECT_EQ(saved.record.audioHeaderPos, film.stream.audioHeaderPos);
}

TEST(Batch, WithoutKeepOptionsTheMainWindowValuesAreWritten) {
    TempDir dir;
    const auto film = MakeBatchFile(dir, "film.mpg", 0x31, 0xE8, 0x44);
    // With every keep option off, each byte comes from the window's values, and no recovery file
    // is written.
    BatchOptions options{false, false, false, false};
    FieldValues fields = StartUpFieldValues();
    fields.SelectText(CodeList::AudioMode, "モノラル");
    EXPECT_TRUE(RunBatch(
                    {film.path.string()}, [&] { return fields; }, options)
                    .empty());
    EXPECT_EQ(film.Sequence()[3], 0xC4);
    EXPECT_EQ(film.Sequence()[6], 0xE0);  // V = 20 from 40960 bytes
    EXPECT_EQ(film.Sequence()[7], 0xA0);
    EXPECT_EQ(film.AudioByte4(), 0xC4);
    EXPECT_FALSE(std::filesystem::exists(dir / "film.TVN"));
}

TEST(Batch, EachBadFileGetsExactlyOneEntryAndIsLeftUntouched) {
    TempDir dir;
    const auto good = MakeBatchFile(dir, "good.mpg", 0x34, 0xE0, 0x04);
    // The bad inputs are a RIFF/CDXA header, an empty file, a file the name calls MPEG-2, a
    // video-only stream, a late audio frame and a missing file. The good file comes last.
    WriteBytes(dir / "riff.dat", std::string("RIFF\x10\x00\x00\x00"
                                             "CDXAfmt ",
                                             16) +
                                     std::string(4000, '\0'));
    WriteBytes(dir / "empty.mpg", "");
    WriteBytes(dir / "mpeg2.mpg", std::string("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01", 10) +
                                      std::string(3000, '\0'));
    SyntheticStreamOptions videoOnly;
    videoOnly.audio = false;
    WriteBytes(dir / "video-only.mpg", test::BuildSyntheticStream(videoOnly).bytes);
    // An audio frame that only comes after the first 5,000,004 bytes.
    SyntheticStreamOptions late;
    late.audio = false;
    std::string lateBytes = test::BuildSyntheticStream(late).bytes;
    // Padding to 5,000,100 bytes before appending a full stream puts its audio frame beyond the
    // first 5,000,004 bytes.
    lateBytes.resize(5'000'100, '\0');
    lateBytes += test::BuildSyntheticStream().bytes;
    WriteBytes(dir / "late.mpg", lateBytes);
    const std::vector<std::string> names{"riff.dat", "empty.mpg",   "mpeg2.mpg", "video-only.mpg",
                                         "late.mpg", "missing.mpg", "good.mpg"};
    std::vector<std::string> files;
    std::map<std::string, std::string> before;
    for (const auto& n : names) {
        files.push_back((dir / n).string());
        before[n] = ReadBytes(dir / n);
    }
    const auto log = RunBatch(files, StartUpFieldValues, BatchOptions{});
    std::vector<std::string> expected;
    // The loop stops one short to skip good.mpg. Every other file gets exactly one entry, in input
    // order.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        expected.push_back(BatchRewriteFailedEntry(files[i]));
    EXPECT_EQ(log, expected);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_TRUE(ReadBytes(dir / names[i]) == before[names[i]]) << names[i];
        EXPECT_FALSE(std::filesystem::exists(RecoveryPathFor(files[i], false))) << names[i];
    }
    // The good file is rewritten with no log entry and gets its recovery file.
    EXPECT_TRUE(std::filesystem::exists(dir / "good.TVN"));
    EXPECT_EQ(log.front(), "\"" + files.front() + "\"の書換に失敗しました。");
}

// For ".dat", the recovery name is the whole file name plus ".TVN". A folder of that name blocks
// the write, which is logged, and byte 3 still changes from 0x35 to 0xC4.
TEST(Batch, ARecoveryFileThatCannotBeWrittenIsLoggedAndTheFileStillRewritten) {
    TempDir dir;
    const auto f = MakeBatchFile(dir, "clip.dat", 0x35, 0xE0, 0x04);
    std::filesystem::create_directory(dir / "clip.dat.TVN");  // a folder where the file would go
    const auto log = RunBatch({f.path.string()}, StartUpFieldValues, BatchOptions{});
    EXPECT_EQ(log, std::vector<std::string>{"\"" + (dir / "clip.dat.TVN").string() +
                                            "\"の書き込みに失敗しました。"});
    EXPECT_EQ(f.Sequence()[3], 0xC4);
}

}  // namespace
}  // namespace tolvane
