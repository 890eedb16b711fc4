#include "media/VideoStreamWalk.h"

#include <gtest/gtest.h>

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
    } cases[] = {{"ffmpeg-ntsc-vcd.mpg", 60, 4}, {"mplex-vcd.mpg", 60, 4}, {"film-23976-mono.mpg", 24, 1},
                 {"pal-25.mpg", 25, 3},          {"video-only.mpg", 30, 4}, {"audio-only.mpg", 0, 0}};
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

TEST(VideoStreamWalk, CountsOnlyVideoPayloadAndFindsSplitStartCodes) {
    const std::string picture = PictureStart();
    const std::string v = BufferAndPts();
    const std::string stream =
        Pack(Packet(0xE0, v, SequenceHeader() + GopHeader() + picture + Bytes({0x11, 0x00, 0x00})), 200) +
        // The start code of the second picture is split across two video packets, with an audio
        // pack, a padding packet and a packet of another video stream (all holding picture start
        // codes) in between.
        Pack(Packet(0xC0, v, picture + picture) + Packet(0xBE, "", picture), 300) +
        Pack(Packet(0xE1, v, picture), 100) +
        Pack(Packet(0xE0, v, Bytes({0x01, 0x00, 0x22, 0x22, 0x00})), 100) +
        Pack(Packet(0xE0, Bytes({0xFF, 0xFF, 0x0F}), Bytes({0x00, 0x01, 0x00, 0x33}) + GopHeader() + picture), 100) +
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

}  // namespace
}  // namespace tolvane
