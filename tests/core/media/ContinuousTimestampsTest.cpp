// The joints of a stream joined by cat, and the view of it whose time stamps run on: checked
// against ffprobe's reading of the shifted bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "media/ContinuousTimestamps.h"
#include "support/Fixtures.h"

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
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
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
    for (std::size_t i = 1; i < shifted.size(); ++i) EXPECT_EQ(shifted[i] - shifted[i - 1], 3003) << i;
    std::sort(before.begin(), before.end());
    EXPECT_NE(std::adjacent_find(before.begin(), before.end()), before.end());
}

}  // namespace
}  // namespace tolvane
