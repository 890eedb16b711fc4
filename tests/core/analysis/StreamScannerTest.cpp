#include <gtest/gtest.h>

#include "analysis/StreamScanner.h"
#include "analysis/notices/OpenNotices.h"
#include "demux/VideoStreamWalk.h"
#include "editing/EditFields.h"
#include "editing/HeaderRewrite.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

constexpr std::size_t kPack = 2324;

std::string VideoPack(std::string_view payload = SequenceHeader() + PictureStart(),
                      std::size_t size = kPack) {
    return Pack(Packet(0xE0, BufferAndPts(), payload), size);
}

// An audio pack filled to `size` whose payload holds audio frames from `syncAt` on (and, when
// given, a false sync FF F1 at `decoyAt`); the payload before them is 0.
std::string AudioPack(std::string_view header, std::size_t syncAt, int stream = 0xC0,
                      std::optional<std::size_t> decoyAt = {}, std::size_t size = kPack) {
    std::string payload(syncAt, '\0');
    payload += Layer2Frames(0xB0, 0x04, 4);
    payload.resize(size - 12 - 6 - header.size(), '\0');
    if (decoyAt) payload.replace(*decoyAt, 2, Bytes({0xFF, 0xF1}));
    return Pack(Packet(stream, header, payload), size);
}

// Padding packs for video and audio, then a video pack and an audio pack: mplex's Video-CD order.
std::string VideoCdStart() {
    return Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xC0)) + VideoPack() +
           AudioPack(BufferAndPts(), 0);
}

MpegInfo Scan(const TempDir& dir, std::string_view bytes) {
    const auto path = dir / "s.mpg";
    WriteBytes(path, bytes);
    const ScanFileResult r = ScanStreamFile(path.string());
    EXPECT_TRUE(r.readable);
    return r.info;
}

TEST(StreamScanner, ReadsTheVideoCdLayout) {
    TempDir dir;
    const MpegInfo i = Scan(dir, VideoCdStart() + VideoPack());
    EXPECT_TRUE(i.HasVideoPaddingPack);
    EXPECT_EQ(i.VideoPaddingPackPos, 1);
    EXPECT_EQ(i.VideoPaddingPackSize, 2324);
    EXPECT_TRUE(i.HasAudioPaddingPack);
    EXPECT_EQ(i.AudioPaddingPackPos, 2325);
    EXPECT_EQ(i.AudioPaddingPackSize, 2324);
    EXPECT_EQ(i.VideoPackSize, 2324);
    EXPECT_EQ(i.AudioPackSize, 2324);
    EXPECT_EQ(i.MuxRate, 3528);
    // The video payload starts at 4649 + 12 + 6 + 7.
    EXPECT_EQ(i.SequenceHeaderPos, 4649 + 25 + 4);
    EXPECT_EQ(i.FrameWidth, 352);
    EXPECT_EQ(i.FrameRateCode, 4);
    EXPECT_EQ(i.VideoBitRate, 1150000);
    EXPECT_EQ(i.AudioHeaderPos, 6973 + 25 + 2);
    EXPECT_EQ(i.AudioBitRateIndex, 11);
    EXPECT_EQ(i.SamplingRateIndex, 0);
    EXPECT_EQ(i.AudioModeIndex, 0);
}

TEST(StreamScanner, ReadsRealVideoCdStreams) {
    struct Case {
        const char* file;
        std::int32_t audioPaddingPos;
    } cases[] = {{"ffmpeg-ntsc-vcd.mpg", 4649}, {"mplex-vcd.mpg", 2325}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ScanFileResult r = ScanStreamFile(Fixture(c.file).string());
        ASSERT_TRUE(r.readable);
        const MpegInfo& i = r.info;
        EXPECT_EQ(i.VideoPaddingPackPos, 1);
        EXPECT_EQ(i.AudioPaddingPackPos, c.audioPaddingPos);
        EXPECT_EQ(i.VideoPaddingPackSize, 2324);
        EXPECT_EQ(i.AudioPaddingPackSize, 2324);
        EXPECT_EQ(i.VideoPackSize, 2324);
        EXPECT_EQ(i.AudioPackSize, 2324);
        EXPECT_EQ(i.MuxRate, 3528);
        EXPECT_EQ(i.FrameWidth, 352);
        EXPECT_EQ(i.FrameHeight, 240);
        EXPECT_EQ(i.AudioBitRateIndex, 11);  // 224000
        EXPECT_EQ(i.SamplingRateIndex, 0);   // 44100
        EXPECT_EQ(i.AudioModeIndex, 0);      // stereo
        // The stored frame header follows a real frame sync at the first byte of the audio data.
        const std::string bytes = ReadBytes(Fixture(c.file));
        ASSERT_GT(i.AudioHeaderPos, 2);
        EXPECT_EQ(static_cast<unsigned char>(bytes[i.AudioHeaderPos - 3]), 0xFF);
        EXPECT_EQ(bytes.substr(i.AudioHeaderPos - 1, 2),
                  std::string(reinterpret_cast<const char*>(i.AudioHeaderBytes.data()), 2));
    }
    // ffmpeg's audio packets carry no buffer-size field: the audio data starts at G + 23.
    const MpegInfo f = ScanStreamFile(Fixture("ffmpeg-ntsc-vcd.mpg").string()).info;
    EXPECT_EQ(f.AudioHeaderPos, 3 * 2324 + 1 + 23 + 2);
}

TEST(StreamScanner, OnlyTheFirstStartCodeBehindThePackHeaderAndStreamsE0C0Count) {
    TempDir dir;
    // Pack 1 holds a system header and a video packet: it is the video padding pack. E1 and C1
    // packs are passed over; the video and audio packs are the later E0 and C0 ones.
    const std::string s =
        Pack(SystemHeader(0xE0) + Packet(0xE0, BufferAndPts(), SequenceHeader())) +
        Pack(Packet(0xE1, BufferAndPts(), PictureStart()), 1500) +
        AudioPack(BufferAndPts(), 0, 0xC1, {}, 1600) + VideoPack(PictureStart(), 1000) +
        AudioPack(BufferAndPts(), 0, 0xC0, {}, 1200) + VideoPack();
    const MpegInfo i = Scan(dir, s);
    EXPECT_EQ(i.VideoPaddingPackPos, 1);
    EXPECT_EQ(i.VideoPackSize, 1000);
    EXPECT_EQ(i.AudioPackSize, 1200);
    EXPECT_EQ(i.AudioHeaderPos, 2324 + 1500 + 1600 + 1000 + 1 + 25 + 2);
    EXPECT_EQ(i.SequenceHeaderPos, 12 + 15 + 6 + 7 + 4 + 1);
}

// The first audio frame header is the first sync in the payload of stream C0 whose header is
// usable and whose next frame starts where its length says (or the payload ends first): packet
// headers of any length, syncs in other streams, false syncs in the audio data and packs that do
// not open with the audio packet make no difference.
TEST(StreamScanner, FirstAudioFrameHeaderIsReadFromTheAudioPayload) {
    const std::int32_t g = 6973;  // the fourth pack
    // Frames of 731 bytes; a false sync (usable header, wrong next frame) before them.
    const std::string frames = Layer2Frames(0xB0, 0x04, 3);
    const std::string falseSync = Bytes({0xFF, 0xFD, 0x50, 0xC4}) + std::string(30, '\0');
    struct Case {
        const char* name;
        std::string header;
        std::string payload;
        std::int32_t expected;  // AudioHeaderPos
    } cases[] = {
        {"buffer size and time stamp", BufferAndPts(), frames, g + 25 + 2},
        {"time stamp only", PtsOnly(), frames, g + 23 + 2},
        {"stuffing bytes", Bytes({0xFF, 0xFF, 0x0F}), frames, g + 21 + 2},
        {"far behind the payload start", BufferAndPts(), std::string(500, '\0') + frames,
         g + 25 + 500 + 2},
        {"a false sync before the frames", BufferAndPts(), falseSync + frames,
         g + 25 + static_cast<std::int32_t>(falseSync.size()) + 2},
        // Layer 0, bit-rate index 15, sampling index 3: no usable header.
        {"unusable headers", BufferAndPts(),
         Bytes({0xFF, 0xF9, 0xB0, 0x04, 0xFF, 0xFD, 0xF0, 0x04, 0xFF, 0xFD, 0xBC, 0x04}) + frames,
         g + 25 + 12 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string payload = c.payload;
        payload.resize(kPack - 12 - 6 - c.header.size(), '\0');
        const std::string s = Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xC0)) + VideoPack() +
                              Pack(Packet(0xC0, c.header, payload)) + VideoPack();
        const MpegInfo i = Scan(dir, s);
        EXPECT_EQ(i.AudioHeaderPos, c.expected);
        EXPECT_EQ(i.AudioBitRateIndex, 11);
        EXPECT_EQ(i.AudioPackSize, 2324);
    }

    // The audio packet behind a video packet in the same pack, and FF FD syncs in the video
    // payload and in a padding packet before it: the header is the audio packet's first byte and
    // its pack is the audio pack.
    TempDir dir;
    const std::string decoys = Bytes({0xFF, 0xFD, 0xB0, 0x04}) + std::string(40, '\0');
    const std::string s =
        Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xC0)) +
        Pack(Packet(0xE0, BufferAndPts(), SequenceHeader() + decoys) + Packet(0xBE, "", decoys) +
                 Packet(0xC0, PtsOnly(), Layer2Frames(0xB0, 0x04, 2)),
             2000) +
        VideoPack();
    const MpegInfo i = Scan(dir, s);
    const auto audioPayload = static_cast<std::int32_t>(
        2 * 2324 + 12 + (6 + 7 + 12 + decoys.size()) + (6 + decoys.size()) + 6 + 5);
    EXPECT_EQ(i.AudioHeaderPos, audioPayload + 1 + 2);
    EXPECT_EQ(i.AudioPackSize, 2000);
}

TEST(StreamScanner, MuxRateAndTheFirstPaddingPackCount) {
    TempDir dir;
    // The mux bytes of the last examined pack count; an odd mux rate is exact. A second system
    // header for E0 does not move the video padding pack.
    const std::string s =
        Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xE0)) + Pack(SystemHeader(0xC0)) +
        VideoPack() +
        Pack(Packet(0xC0, BufferAndPts(), std::string(100, '\0') + AudioFrameHeader()), kPack, 0x80,
             0x1B, 0x8F) +
        VideoPack();
    const MpegInfo i = Scan(dir, s);
    EXPECT_EQ(i.MuxRate, 3527);
    EXPECT_EQ(i.VideoPaddingPackPos, 1);
    EXPECT_EQ(i.VideoPaddingPackSize, 2324);
    EXPECT_EQ(i.AudioPaddingPackPos, 2 * 2324 + 1);
}

TEST(StreamScanner, CommentAtTheFirstOffsetWithUserData) {
    const std::string userData = Bytes({0x00, 0x00, 0x01, 0xB2});
    const std::string end = Bytes({0x00, 0x00, 0x01, 0xB8});
    // Bytes behind the 8 header bytes: offset d from SequenceHeaderPos is index d - 8 here.
    auto at = [&](std::initializer_list<std::pair<int, std::string>> parts) {
        std::string tail(200, '\x55');
        for (const auto& [d, text] : parts)
            tail.replace(static_cast<std::size_t>(d - 8), text.size(), text);
        return tail;
    };
    struct Case {
        const char* name;
        std::string tail;
        std::string comment;
    } cases[] = {
        {"offset 136", at({{136, userData + "Hello" + end}}), "Hello"},
        {"offset 72 in Shift_JIS", at({{72, userData + "\x83\x65\x83\x58\x83\x67" + end}}),
         "テスト"},
        {"empty at 136 wins over 92", at({{92, userData + "B" + end}, {136, userData + end}}), ""},
        {"92 before 82", at({{82, userData + "C" + end}, {92, userData + "B" + end}}), "B"},
        {"offset 8 is not looked at", at({{8, userData + "A" + end}}), ""},
        {"NUL stays", at({{136, userData + std::string("a\0b", 3) + end}}), std::string("a\0b", 3)},
        {"no end before the end of the file", at({{136, userData + "x"}}).substr(0, 136 - 8 + 5),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MpegInfo i = Scan(dir, Pack(Packet(0xE0, BufferAndPts(), SequenceHeader() + c.tail)));
        EXPECT_EQ(i.SequenceHeaderPos, 12 + 6 + 7 + 4 + 1);
        EXPECT_EQ(i.Comment, c.comment);
    }
}

TEST(StreamScanner, FilesWithoutTheUsualLayoutEndAtTheEndOfTheFile) {
    {
        const MpegInfo i = ScanStreamFile(Fixture("audio-only.mpg").string()).info;
        EXPECT_EQ(i.SequenceHeaderPos, 0);
        EXPECT_EQ(i.VideoPackSize, 0);
        EXPECT_GT(i.AudioHeaderPos, 0);
        EXPECT_EQ(i.Comment, "");
    }
    {
        const MpegInfo i = ScanStreamFile(Fixture("video-only.mpg").string()).info;
        EXPECT_GT(i.SequenceHeaderPos, 0);
        EXPECT_EQ(i.AudioHeaderPos, 0);
        EXPECT_EQ(i.AudioPackSize, 0);
        EXPECT_GT(i.VideoPackSize, 0);
    }
    TempDir dir;
    // The last pack of the file ends at the end of the file + 1; a distance above 32767 is
    // reported as 32767, not as a negative number.
    EXPECT_EQ(Scan(dir, Pack(SystemHeader(0xE0)) + VideoPack(SequenceHeader(), 1000)).VideoPackSize,
              1000);
    EXPECT_EQ(
        Scan(dir, Pack(SystemHeader(0xE0)) + VideoPack(SequenceHeader(), 40000)).VideoPackSize,
        32767);
    // A file that ends inside a pack header, inside the audio window or inside the sequence header.
    const std::string cut = Pack(SystemHeader(0xE0)) + VideoPack() + AudioPack(BufferAndPts(), 60);
    for (std::size_t length : {2324u + 5, 2 * 2324u + 40, 2324u + 12 + 6 + 7 + 6}) {
        const MpegInfo i = Scan(dir, cut.substr(0, length));
        EXPECT_EQ(i.AudioHeaderPos, 0);
    }
    EXPECT_EQ(Scan(dir, "").VideoPackSize, 0);
    EXPECT_FALSE(ScanStreamFile((dir / "missing.mpg").string()).readable);
    EXPECT_FALSE(ScanStreamFile(dir.path().string()).readable);
}

TEST(StreamScanner, AsksTheMediaLayerForPlayTimeAndFrameCount) {
    TempDir dir;
    const auto path = (dir / "a b.mpg").string();
    WriteBytes(path, VideoCdStart());
    FakeMediaService service;
    // The second length query (after switching to frames) answers the frame count.
    int lengthQueries = 0;
    service.fallback = [&](const std::string& c) {
        if (c == "status mpeg length")
            return FakeMediaService::Answer{0, ++lengthQueries == 1 ? "2002" : "60"};
        return FakeMediaService::Answer{};
    };
    MediaCommands media(service);
    ScriptedInteraction ui;
    const ScanOutcome r = ScanStream(path, media, ui);
    EXPECT_EQ(r.result, ScanResult::Scanned);
    EXPECT_EQ(r.info.FilePath, path);
    EXPECT_EQ(r.info.PlayTimeMs, 2002);
    EXPECT_EQ(r.info.FrameCount, 60);
    EXPECT_EQ(service.commands,
              (std::vector<std::string>{"close mpeg", "open \"" + path + "\" alias mpeg",
                                        "set mpeg time format milliseconds", "status mpeg length",
                                        "set mpeg time format frames", "status mpeg length",
                                        "close mpeg"}));
    EXPECT_TRUE(ui.events.empty());

    // A failed open: the message box, then the mascot's script; no further commands.
    FakeMediaService failing;
    failing.answers["open \"" + path + "\" alias mpeg"] = {296, ""};
    MediaCommands failingMedia(failing);
    ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    const ScanOutcome f = ScanStream(path, failingMedia, mascot);
    EXPECT_EQ(f.info.FrameCount, 0);
    EXPECT_EQ(f.info.PlayTimeMs, 0);
    EXPECT_EQ(f.info.VideoPackSize, 2324);
    EXPECT_EQ(failing.commands.size(), 2u);
    EXPECT_EQ(
        mascot.events,
        (std::vector<std::string>{
            "message: フレーム数・再生時間の取得に失敗しました。",
            "script: "
            "\\h\\s[4]・・・・フレーム数が分からないよ。\\u\\s[10]\\w8ファイル腐ってるな。"}));
}

// The comment's end is searched from its first byte, through the window that the pack walk left
// behind. A sequence header that moves one byte at a time behind the first packs puts that byte
// at every place of the window, its last bytes among them.
TEST(StreamScanner, FindsTheCommentAtEveryAlignmentToTheReadWindow) {
    constexpr std::size_t kWindow = 512;
    const std::string packs = Pack(Packet(0xE0, BufferAndPts(), PictureStart()), 0) +
                              Pack(Packet(0xC0, BufferAndPts(), AudioFrameHeader() + "abcd"), 0);
    const std::string tail = std::string(136 - 8, '\x55') + Bytes({0x00, 0x00, 0x01, 0xB2}) +
                             "Encoder 1.0" + Bytes({0x00, 0x00, 0x01, 0xB8}) +
                             std::string(64, '\x55');
    TempDir dir;
    for (std::size_t shift = 0; shift <= kWindow; ++shift) {
        WriteBytes(dir / "s.mpg",
                   packs + Pack(Packet(0xE0, BufferAndPts(),
                                       std::string(shift, '\x55') + SequenceHeader() + tail),
                                0));
        const ScanFileResult r = ScanStreamFile((dir / "s.mpg").string(), kWindow);
        ASSERT_TRUE(r.readable);
        EXPECT_EQ(r.info.Comment, "Encoder 1.0") << "shift " << shift;
    }
}

// The first sequence header of the video payload: one inside an audio or padding payload before
// it is not taken. One split by a pack header gives its values but no place, and the rewrite
// refuses it (writing 8 bytes there would overwrite the pack header) and changes no file.
TEST(StreamScanner, SequenceHeaderFromTheVideoPayload) {
    // 704x576 at 25 frames/s.
    const std::string decoy =
        Bytes({0x00, 0x00, 0x01, 0xB3, 0x2C, 0x02, 0x40, 0x33, 0x11, 0x22, 0xE0, 0x18});
    const std::string header = SequenceHeader();
    struct Case {
        const char* name;
        std::string stream;
        std::int32_t pos;
    } cases[] = {
        {"behind decoys in audio and padding payloads",
         Pack(SystemHeader(0xE0)) +
             Pack(Packet(0xC0, BufferAndPts(), decoy) + Packet(0xBE, "", decoy)) + VideoPack() +
             AudioPack(BufferAndPts(), 0),
         2 * 2324 + 12 + 6 + 7 + 4 + 1},
        {"split by a pack header",
         Pack(SystemHeader(0xE0)) + Pack(Packet(0xE0, BufferAndPts(), header.substr(0, 7)), 0) +
             Pack(Packet(0xE0, BufferAndPts(), header.substr(7) + PictureStart())) +
             AudioPack(BufferAndPts(), 0),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MpegInfo i = Scan(dir, c.stream);
        EXPECT_EQ(i.SequenceHeaderPos, c.pos);
        EXPECT_EQ(i.SequenceHeaderBytes,
                  (std::array<std::uint8_t, 8>{0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA0}));
        EXPECT_EQ(i.FrameWidth, 352);
        EXPECT_EQ(i.FrameHeight, 240);
        EXPECT_EQ(i.FrameRateCode, 4);
        EXPECT_EQ(i.VideoBitRate, 1150000);
        EXPECT_GT(i.AudioHeaderPos, 0);
        if (c.pos != 0) continue;
        const RewriteOutcome r = RewriteHeaderBytes(
            {(dir / "s.mpg").string(), (dir / "s.TVN").string(), StartUpFieldValues(), true, false},
            i);
        EXPECT_EQ(r.failure, RewriteFailure::CannotWrite);
        EXPECT_EQ(r.stream, InPlaceResult::NotWritten);
        EXPECT_EQ(ReadBytes(dir / "s.mpg"), c.stream);
        EXPECT_FALSE(std::filesystem::exists(dir / "s.TVN"));
    }
}

// The comment is read from the video payload, so pack and packet headers inside its text are not
// part of it; a text longer than kLongestComment is not taken (a crafted stream of hundreds of
// megabytes of user data costs no more than that).
TEST(StreamScanner, CommentFromTheVideoPayloadUpToItsLongest) {
    const std::string userData = Bytes({0x00, 0x00, 0x01, 0xB2});
    const auto longest = static_cast<std::size_t>(kLongestComment);
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    } cases[] = {
        {"across packets", "Encoder 1.0 " + std::string(5000, 'a'), true},
        {"the longest", std::string(longest, 'b'), true},
        {"one byte longer", std::string(longest + 1, 'b'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string payload = SequenceHeader() + std::string(136 - 8, '\x55') + userData +
                                    c.text + GopHeader() + PictureStart();
        std::string stream = Pack(SystemHeader(0xE0));
        for (std::size_t at = 0; at < payload.size(); at += 2000)
            stream += Pack(Packet(0xE0, BufferAndPts(), payload.substr(at, 2000)), 0);
        TempDir dir;
        const MpegInfo i = Scan(dir, stream);
        EXPECT_EQ(i.SequenceHeaderPos, 2324 + 12 + 6 + 7 + 4 + 1);
        EXPECT_EQ(i.Comment, c.taken ? c.text : "");
    }
}

// The pictures counted in the scanner's own pass are those of the walk alone, and stopping the
// pass early when they are not counted changes nothing else in the record.
TEST(StreamScanner, CountsThePicturesInTheSamePass) {
    for (const char* file : {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg", "film-23976-mono.mpg",
                             "video-only.mpg", "audio-only.mpg", "dvd-ac3.mpg", "plain-mpeg.mpg"}) {
        SCOPED_TRACE(file);
        const std::string path = Fixture(file).string();
        const ScanFileResult counted = ScanStreamFile(path, 512, /*countPictures=*/true);
        const ScanFileResult plain = ScanStreamFile(path);
        const auto walk = WalkVideoStream(path);
        ASSERT_TRUE(counted.pictures && walk);
        EXPECT_FALSE(plain.pictures);
        EXPECT_EQ(counted.info, plain.info);
        EXPECT_EQ(counted.pictures->pictures, walk->pictures);
        EXPECT_EQ(counted.pictures->playTimeMs, walk->playTimeMs);
        EXPECT_EQ(counted.pictures->frameRateCode, walk->frameRateCode);
        EXPECT_EQ(counted.pictures->longestGop, walk->longestGop);
        EXPECT_EQ(counted.pictures->hasSequenceHeader, walk->hasSequenceHeader);
        EXPECT_EQ(counted.pictures->programStream, walk->programStream);
    }
}

}  // namespace
}  // namespace tolvane
