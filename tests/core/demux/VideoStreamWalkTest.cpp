#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "demux/ProgramStreamReader.h"
#include "demux/VideoStreamWalk.h"
#include "support/Fixtures.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

TEST(VideoStreamWalk, CountsThePicturesOfRealStreams) {
    struct Case {
        const char* file;
        std::int64_t pictures;
        int rateCode;
    } cases[] = {{"ffmpeg-ntsc-vcd.mpg", 60, 4}, {"mplex-vcd.mpg", 60, 4},
                 {"film-23976-mono.mpg", 24, 1}, {"pal-25.mpg", 25, 3},
                 {"video-only.mpg", 30, 4},      {"audio-only.mpg", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto s = WalkVideoStream(Fixture(c.file).string());
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->programStream);
        EXPECT_EQ(s->pictures, c.pictures);
        EXPECT_EQ(s->frameRateCode, c.rateCode);
        EXPECT_EQ(s->hasSequenceHeader, c.pictures > 0);
    }
    // Two streams joined end to end: every picture of both.
    TempDir dir;
    const std::string one = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    WriteBytes(dir / "joined.mpg", one + ReadBytes(Fixture("mplex-vcd.mpg")) + one);
    EXPECT_EQ(WalkVideoStream((dir / "joined.mpg").string())->pictures, 180);
}

// Parts joined with different frame rates: each picture lasts a frame period of its own part.
TEST(VideoStreamWalk, PlayTimeOfAJoinedStreamSumsItsParts) {
    TempDir dir;
    const std::string ntsc = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));  // 60 at 29.97
    const std::string film = ReadBytes(Fixture("film-23976-mono.mpg"));  // 24 at 23.976
    struct Case {
        std::string bytes;
        std::int64_t pictures, ms;
        int firstRate;
    } cases[] = {
        {ntsc, 60, 2002, 4},
        {ntsc + film, 84, 2002 + 1001, 4},
        {film + ntsc + film, 108, 1001 + 2002 + 1001, 1},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / "joined.mpg", c.bytes);
        const auto s = WalkVideoStream((dir / "joined.mpg").string());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pictures, c.pictures);
        EXPECT_EQ(s->playTimeMs, c.ms) << c.pictures;
        EXPECT_EQ(s->frameRateCode, c.firstRate);
    }
}

TEST(VideoStreamWalk, CountsOnlyVideoPayloadAndFindsSplitStartCodes) {
    const std::string picture = PictureStart();
    const std::string v = BufferAndPts();
    const std::string stream =
        Pack(Packet(0xE0, v, SequenceHeader() + GopHeader() + picture + Bytes({0x11, 0x00, 0x00})),
             200) +
        // The start code of the second picture is split across two video packets, with an audio
        // pack, a padding packet and a packet of another video stream (all holding picture start
        // codes) in between.
        Pack(Packet(0xC0, v, picture + picture) + Packet(0xBE, "", picture), 300) +
        Pack(Packet(0xE1, v, picture), 100) +
        Pack(Packet(0xE0, v, Bytes({0x01, 0x00, 0x22, 0x22, 0x00})), 100) +
        Pack(Packet(0xE0, Bytes({0xFF, 0xFF, 0x0F}),
                    Bytes({0x00, 0x01, 0x00, 0x33}) + GopHeader() + picture),
             100) +
        Bytes({0x00, 0x00, 0x01, 0xB9});
    TempDir dir;
    WriteBytes(dir / "s.mpg", stream);
    const auto s = WalkVideoStream((dir / "s.mpg").string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pictures, 4);
    EXPECT_EQ(s->longestGop, 3);
    EXPECT_EQ(s->frameRateCode, 4);

    // A bare video stream, and junk that is no stream at all.
    WriteBytes(dir / "v.m1v", SequenceHeader() + picture + picture + picture);
    EXPECT_EQ(WalkVideoStream((dir / "v.m1v").string())->pictures, 3);
    WriteBytes(dir / "junk.bin", std::string(5000, '\x00') + Bytes({0x01, 0x02, 0x03}));
    EXPECT_EQ(WalkVideoStream((dir / "junk.bin").string())->pictures, 0);
    EXPECT_FALSE(WalkVideoStream((dir / "missing.mpg").string()));
    EXPECT_FALSE(WalkVideoStream(dir.path().string()));
}

// The packet header's length comes from the stream. A file that ends inside a packet header, and
// a long MPEG-2 packet header that reaches beyond the walk's block, must not carry the walk past
// its buffer.
TEST(VideoStreamWalk, PacketHeadersCutByTheEndOfTheFileEndTheWalk) {
    TempDir dir;
    WriteBytes(dir / "19.mpg", Bytes({0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80,
                                      0x00, 0x01, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x10, 0x21}));
    const auto tiny = WalkVideoStream((dir / "19.mpg").string());
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(tiny->programStream);
    EXPECT_EQ(tiny->pictures, 0);

    // Real streams cut inside the first video packets that carry time stamps.
    for (const char* name : {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg"}) {
        SCOPED_TRACE(name);
        const std::string whole = ReadBytes(Fixture(name));
        int cutPackets = 0;
        for (std::size_t at = whole.find(Bytes({0x00, 0x00, 0x01, 0xE0}));
             at != std::string::npos && cutPackets < 4;
             at = whole.find(Bytes({0x00, 0x00, 0x01, 0xE0}), at + 1)) {
            std::size_t i = at + 6;
            while (i < whole.size() && static_cast<unsigned char>(whole[i]) == 0xFF) ++i;
            if ((static_cast<unsigned char>(whole[i]) & 0xC0) == 0x40) i += 2;
            if ((static_cast<unsigned char>(whole[i]) & 0xE0) != 0x20) continue;
            ++cutPackets;
            for (std::size_t cut = at + 1; cut <= i + 12; ++cut) {
                WriteBytes(dir / "cut.mpg", std::string_view(whole).substr(0, cut));
                const auto s = WalkVideoStream((dir / "cut.mpg").string());
                ASSERT_TRUE(s) << "cut at " << cut;
                EXPECT_LE(s->pictures, 60);
            }
        }
        EXPECT_EQ(cutPackets, 4);
    }
}

// A padding packet that grows one byte at a time moves everything behind it across the walk's
// block boundaries: a long MPEG-2 packet header, the start codes in the payload and a start code
// split between two video packets are seen at every alignment.
TEST(VideoStreamWalk, CountsEveryPictureWhateverTheBlockBoundaries) {
    constexpr std::size_t kBlock = kMinimumWalkBlockSize;
    std::string mpeg2Header = Bytes({0x81, 0x80, 100, 0x21, 0x00, 0x01, 0x00, 0x01});
    mpeg2Header.append(95, '\xFF');
    const std::string picture = PictureStart();
    TempDir dir;
    for (std::size_t padding = 0; padding <= 2 * kBlock; ++padding) {
        const std::string stream =
            Pack(Packet(0xBE, "", std::string(padding, '\xFF')), 0) +
            Pack(Packet(0xE0, mpeg2Header,
                        SequenceHeader() + GopHeader() + picture + picture + Bytes({0x00, 0x00})),
                 0) +
            Pack(Packet(0xE0, BufferAndPts(), Bytes({0x01, 0x00, 0x11}) + picture), 0) +
            Bytes({0x00, 0x00, 0x01, 0xB9});
        WriteBytes(dir / "s.mpg", stream);
        const auto s = WalkVideoStream((dir / "s.mpg").string(), kBlock);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pictures, 4) << "padding " << padding;
        EXPECT_EQ(s->frameRateCode, 4) << "padding " << padding;
    }
}

// The walk in halves over two sources of `bytes`, the second from `meet` on.
std::optional<VideoStreamSummary> InHalves(const std::string& bytes, std::int64_t meet,
                                           bool* joined = nullptr) {
    MemorySource first(bytes), second(bytes);
    return WalkVideoStreamInHalves(first, second, meet, nullptr, kDefaultWalkBlockSize, joined);
}

std::optional<VideoStreamSummary> Whole(const std::string& bytes) {
    MemorySource source(bytes);
    return WalkVideoStream(source);
}

// Split at packs all through every fixture (and joined streams whose frame rates change), at the
// pack the search chooses from the middle, and at places where no pack of the walk starts (a
// pack start code in a payload, the middle of a packet), the two halves give the summary of the
// whole walk; only at a pack of the walk are the halves joined.
TEST(VideoStreamWalk, InHalvesGivesTheWholeWalksSummaryOnEveryFixture) {
    std::vector<std::pair<std::string, std::string>> streams;
    for (const std::string& name : FolderListing(Fixture("")))
        if (name.ends_with(".mpg")) streams.emplace_back(name, ReadBytes(Fixture(name)));
    const std::string ntsc = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    const std::string film = ReadBytes(Fixture("film-23976-mono.mpg"));
    streams.emplace_back("film + ntsc + film", film + ntsc + film);
    const std::string packStart = Bytes({0x00, 0x00, 0x01, 0xBA});
    int joinedSomewhere = 0;
    for (const auto& [name, bytes] : streams) {
        SCOPED_TRACE(name);
        const auto expected = Whole(bytes);
        ASSERT_TRUE(expected);
        std::vector<std::int64_t> packs;
        for (std::size_t at = bytes.find(packStart); at != std::string::npos;
             at = bytes.find(packStart, at + 1))
            packs.push_back(static_cast<std::int64_t>(at) + 1);
        std::vector<std::int64_t> meets;
        const std::size_t step = std::max<std::size_t>(1, packs.size() / 24);
        for (std::size_t k = 0; k < packs.size(); k += step) meets.push_back(packs[k]);
        const auto size = static_cast<std::int64_t>(bytes.size());
        meets.insert(meets.end(), {2, size / 3, size - 1});
        MemorySource source(bytes);
        const std::int64_t middle = NextPackStart(source, size / 2);
        if (middle != 0) meets.push_back(middle);
        for (const std::int64_t meet : meets) {
            bool joined = false;
            EXPECT_EQ(InHalves(bytes, meet, &joined), expected) << "meet at " << meet;
            joinedSomewhere += joined ? 1 : 0;
            if (meet == middle && expected->programStream) {
                EXPECT_TRUE(joined) << "the pack chosen from the middle, " << meet;
            }
            if (std::ranges::find(packs, meet) == packs.end()) {
                EXPECT_FALSE(joined) << "no pack at " << meet;
            }
        }
    }
    EXPECT_GT(joinedSomewhere, 200);
}

// A start code (a picture, a GOP header, a sequence header that changes the frame rate) cut at
// every byte by the place where the halves meet is counted once, as in the whole walk; the
// longest GOP and the play time run on across the halves.
TEST(VideoStreamWalk, InHalvesCountsAStartCodeSplitWhereTheHalvesMeet) {
    const std::string picture = PictureStart();
    std::string filmHeader = SequenceHeader();
    filmHeader[7] = '\xC1';  // 23.976 fps
    const std::string v = BufferAndPts();
    struct Case {
        std::string split;
        std::int64_t pictures, longestGop, playTimeMs;
    } cases[] = {
        {picture, 5, 5, 167},
        {GopHeader(), 4, 3, 133},
        {filmHeader + picture, 5, 5, 184},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.split.size(); ++cut) {
            const std::string first =
                Pack(Packet(0xE0, v, SequenceHeader() + GopHeader() + picture + picture + picture) +
                         Packet(0xE0, v, Bytes({0x11, 0x22}) + c.split.substr(0, cut)),
                     0);
            const std::string stream =
                first + Pack(Packet(0xC0, v, picture), 0) +
                Pack(Packet(0xE0, v, c.split.substr(cut) + picture + Bytes({0x00, 0x00})), 0) +
                Bytes({0x00, 0x00, 0x01, 0xB9});
            const auto expected = Whole(stream);
            ASSERT_TRUE(expected);
            EXPECT_EQ(expected->pictures, c.pictures);
            EXPECT_EQ(expected->longestGop, c.longestGop);
            EXPECT_EQ(expected->playTimeMs, c.playTimeMs);
            // Where the audio pack starts, and where the video pack behind it starts.
            for (const std::size_t meet : {first.size() + 1, stream.rfind(Pack("", 0)) + 1}) {
                bool joined = false;
                EXPECT_EQ(InHalves(stream, static_cast<std::int64_t>(meet), &joined), expected)
                    << "cut " << cut << ", meet at " << meet;
                EXPECT_TRUE(joined);
            }
        }
    }
}

// The progress of the walk in halves is the first half's, and a stop ends both halves with
// nothing, however far the first half has come.
TEST(VideoStreamWalk, InHalvesTellsTheFirstHalfsProgressAndStopsBoth) {
    const std::string bytes = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    MemorySource source(bytes);
    const std::int64_t meet = NextPackStart(source, static_cast<std::int64_t>(bytes.size()) / 2);
    ASSERT_GT(meet, 1);
    for (const int stopAt : {1, 3, 0}) {
        int told = 0;
        std::uint64_t lastDone = 0;
        ProgressFunction progress([&](std::uint64_t done, std::uint64_t total) {
            EXPECT_EQ(total, static_cast<std::uint64_t>(meet - 1));
            EXPECT_LT(done, total);
            lastDone = done;
            return ++told != stopAt;
        });
        MemorySource first(bytes), second(bytes);
        bool joined = false;
        const auto s = WalkVideoStreamInHalves(first, second, meet, &progress, 4096, &joined);
        if (stopAt != 0) {
            EXPECT_FALSE(s) << "stopped at report " << stopAt;
            EXPECT_EQ(told, stopAt);
        } else {
            EXPECT_EQ(s, Whole(bytes));
            EXPECT_TRUE(joined);
            EXPECT_GT(told, 3);
            // The last report within a step and a pack of the meeting place.
            EXPECT_GT(lastDone + 4096 + 2324, static_cast<std::uint64_t>(meet - 1));
        }
    }
}

// A count handed over by another pass is taken once, and only for the same unchanged file.
TEST(VideoStreamWalk, TakesAHandedOverCountOnlyForTheSameUnchangedFile) {
    TempDir dir;
    const auto path = (dir / "s.mpg").string();
    const auto other = (dir / "t.mpg").string();
    const std::string bytes = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    WriteBytes(path, bytes);
    WriteBytes(other, bytes);
    auto stamp = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return StampOf(st);
    };
    VideoStreamSummary handed;
    handed.pictures = 7;
    HandOverWalk(stamp(path), handed);
    EXPECT_EQ(WalkVideoStream(path)->pictures, 7);
    EXPECT_EQ(WalkVideoStream(path)->pictures, 60);
    // Another file's walk drops it.
    HandOverWalk(stamp(path), handed);
    EXPECT_EQ(WalkVideoStream(other)->pictures, 60);
    EXPECT_EQ(WalkVideoStream(path)->pictures, 60);
    // The file changed since.
    HandOverWalk(stamp(path), handed);
    WriteBytes(path, bytes + bytes);
    EXPECT_EQ(WalkVideoStream(path)->pictures, 120);
}

}  // namespace
}  // namespace tolvane
