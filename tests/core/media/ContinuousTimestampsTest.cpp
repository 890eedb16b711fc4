// The joints of a stream joined by cat, and the view of it whose time stamps run on: checked
// against ffprobe's reading of the shifted bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "demux/VideoStreamWalk.h"
#include "media/ContinuousTimestamps.h"
#include "support/Fixtures.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

std::optional<TimestampJoints> JointsOf(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto joints = FindTimestampJoints(fd, 3003);
    ::close(fd);
    return joints;
}

// The times of the decoded video pictures, as ffprobe reads them from the stream (a picture
// whose packet has no time stamp of its own gets the decoding time stamp).
std::vector<long long> PictureTimes(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries "
        "frame=best_effort_timestamp -of csv=p=0 '" +
        file.string() + "'";
    std::vector<long long> times;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return times;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) {
        long long v = 0;
        if (std::sscanf(line, "%lld", &v) == 1) times.push_back(v);
    }
    ::pclose(pipe);
    return times;
}

TEST(ContinuousTimestamps, SingleStreamsHaveOnePartAndOthersAreLeftAlone) {
    struct Case {
        const char* file;
        std::size_t parts;  // 0: not for this view
        std::int64_t pictures;
    } cases[] = {
        {"ffmpeg-ntsc-vcd.mpg", 1, 60},
        {"mplex-vcd.mpg", 1, 60},
        {"ffmpeg-bframes-vcd.mpg", 1, 30},
        {"mpeg2-bframes.mpg", 0, 0},  // MPEG-2 packs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto joints = JointsOf(Fixture(c.file));
        if (c.parts == 0) {
            EXPECT_FALSE(joints);
            continue;
        }
        ASSERT_TRUE(joints);
        EXPECT_EQ(joints->Parts(), c.parts);
        EXPECT_EQ(joints->pictures, std::vector<std::int64_t>{c.pictures});
        EXPECT_EQ(joints->shift, std::vector<std::int64_t>{0});
    }
}

// Pictures are counted in the first video stream's payload only, also where a start code is split
// between two of its packets (with other packets between them); only clocks that run back start
// a part.
TEST(ContinuousTimestamps, PicturesOfAPartAreCountedAcrossPacketBoundaries) {
    const std::string picture = PictureStart();
    const std::string v = BufferAndPts();
    const std::string stream =
        Pack(Packet(0xE0, v, SequenceHeader() + GopHeader() + picture + Bytes({0x11, 0x00, 0x00})),
             200) +
        Pack(Packet(0xC0, v, picture + picture) + Packet(0xBE, "", picture), 300) +
        Pack(Packet(0xE1, v, picture), 100) +
        Pack(Packet(0xE0, v, Bytes({0x01, 0x00, 0x22, 0x22, 0x00})), 100) +
        Pack(Packet(0xE0, Bytes({0xFF, 0xFF, 0x0F}), Bytes({0x00, 0x01, 0x00, 0x33}) + picture),
             100) +
        Pack(Packet(0xE0, v, Bytes({0x00, 0x00, 0x01}) + Bytes({0x00, 0x00, 0x01}) + picture),
             100) +
        Bytes({0x00, 0x00, 0x01, 0xB9});
    TempDir dir;
    WriteBytes(dir / "s.mpg", stream);
    const auto joints = JointsOf(dir / "s.mpg");
    ASSERT_TRUE(joints);
    EXPECT_EQ(joints->Parts(), 1u);
    // The first, the one split 00 00 | 01 00, the one split 00 | 00 01 00 and the picture after
    // it; in the last packet 00 00 01 00 00 01 00 00 01 00 holds three. The frame-count walk
    // agrees.
    EXPECT_EQ(joints->pictures, std::vector<std::int64_t>{7});
    EXPECT_EQ(WalkVideoStream((dir / "s.mpg").string())->pictures, 7);
}

TEST(ContinuousTimestamps, AJoinedStreamRunsOnOneFramePeriodAfterEachPart) {
    const auto file = Fixture("joined-three-parts.mpg");
    const auto joints = JointsOf(file);
    ASSERT_TRUE(joints);
    ASSERT_EQ(joints->Parts(), 3u);
    EXPECT_EQ(joints->pictures, (std::vector<std::int64_t>{20, 25, 17}));
    EXPECT_EQ(joints->shift[0], 0);

    // The view read in pieces of every size (fields cut at their edges) gives the same bytes as
    // the whole file shifted at once.
    std::string whole = ReadBytes(file);
    const std::string original = whole;
    ShiftTimestamps(*joints, 0, reinterpret_cast<unsigned char*>(whole.data()), whole.size());
    for (std::size_t piece : {1u, 3u, 7u, 1000u, 2324u}) {
        std::string pieces = original;
        for (std::size_t at = 0; at < pieces.size(); at += piece)
            ShiftTimestamps(*joints, static_cast<std::int64_t>(at),
                            reinterpret_cast<unsigned char*>(pieces.data()) + at,
                            std::min(piece, pieces.size() - at));
        EXPECT_EQ(pieces, whole) << piece;
    }

    // In the shifted stream the pictures' times run on: sorted into display order, each is one
    // frame period (3003 ticks) after the one before, across both joints. Before, they restart.
    TempDir dir;
    WriteBytes(dir / "shifted.mpg", whole);
    std::vector<long long> shifted = PictureTimes(dir / "shifted.mpg");
    std::vector<long long> before = PictureTimes(file);
    ASSERT_EQ(shifted.size(), 62u);
    std::sort(shifted.begin(), shifted.end());
    for (std::size_t i = 1; i < shifted.size(); ++i)
        EXPECT_EQ(shifted[i] - shifted[i - 1], 3003) << i;
    std::sort(before.begin(), before.end());
    EXPECT_NE(std::adjacent_find(before.begin(), before.end()), before.end());
}

}  // namespace
}  // namespace tolvane
