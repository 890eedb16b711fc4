#include <gtest/gtest.h>

#include "common/ByteSource.h"
#include "demux/SequenceHeaders.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

constexpr std::array<std::uint8_t, 8> kHeaderBytes{0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA0};

std::vector<SequenceHeaderAt> List(const std::string& stream,
                                   std::size_t most = std::numeric_limits<std::size_t>::max()) {
    MemorySource source(stream);
    return ListSequenceHeaders(source, most);
}

// Headers in the video payload only: the start code inside an audio payload, a padding payload
// and a packet of another video stream is not a sequence header of the stream.
TEST(SequenceHeaders, ListsEveryHeaderOfTheVideoPayloadAtItsPlace) {
    const std::string v = BufferAndPts();
    const std::string decoy =
        Bytes({0x00, 0x00, 0x01, 0xB3, 0x2C, 0x02, 0x40, 0x33, 0xFF, 0xFF, 0xE0, 0x18});
    const std::string stream =
        Pack(Packet(0xE0, v, SequenceHeader() + GopHeader() + PictureStart()), 0) +
        Pack(Packet(0xC0, v, decoy) + Packet(0xBE, "", decoy), 0) +
        Pack(Packet(0xE1, v, decoy), 0) +
        Pack(Packet(0xE0, v, PictureStart() + SequenceHeader()), 0) +
        Bytes({0x00, 0x00, 0x01, 0xB9});
    const auto headers = List(stream);
    ASSERT_EQ(headers.size(), 2u);
    // The first pack: 12 + 6 + 7 bytes of headers before the payload.
    const std::int64_t second = (12 + 6 + 7 + 12 + 8 + 6) + (12 + 6 + 7 + 12 + 6 + 12) +
                                (12 + 6 + 7 + 12) + 12 + 6 + 7 + 6 + 1;
    const std::int64_t starts[] = {26, second};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(headers[k].startCodePosition, starts[k]);
        EXPECT_EQ(headers[k].position, starts[k] + 4);
        EXPECT_EQ(headers[k].bytes, kHeaderBytes);
        EXPECT_TRUE(headers[k].Writable());
        EXPECT_EQ(stream.substr(static_cast<std::size_t>(headers[k].position - 1), 8),
                  SequenceHeader().substr(4));
    }
    ASSERT_EQ(List(stream, 1).size(), 1u);
    EXPECT_EQ(List(stream, 1)[0].startCodePosition, 26);
    EXPECT_TRUE(List(stream, 0).empty());
}

// A pack and packet header between any two of the 12 bytes: the bytes are the header's, their
// first byte's place is where it stands, and the header is not in one piece.
TEST(SequenceHeaders, AHeaderSplitByAPackHeaderAtEveryByte) {
    const std::string header = SequenceHeader();
    for (std::size_t cut = 0; cut <= header.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string stream =
            Pack(Packet(0xE0, BufferAndPts(), header.substr(0, cut)), 0) +
            Pack(Packet(0xE0, BufferAndPts(), header.substr(cut) + PictureStart()), 0);
        const auto first = static_cast<std::int64_t>(12 + 6 + 7 + 1);
        const auto second = static_cast<std::int64_t>(25 + cut + 25 + 1);
        const auto headers = List(stream);
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].startCodePosition, cut == 0 ? second : first);
        EXPECT_EQ(headers[0].position,
                  cut <= 4 ? second + static_cast<std::int64_t>(4 - cut) : first + 4);
        EXPECT_EQ(headers[0].bytes, kHeaderBytes);
        EXPECT_EQ(headers[0].length, 8u);
        EXPECT_EQ(headers[0].Writable(), cut == 0 || cut == header.size());
    }
}

TEST(SequenceHeaders, ABareVideoStreamAndAHeaderCutByTheEnd) {
    const std::string stream = SequenceHeader() + PictureStart() + SequenceHeader().substr(0, 7);
    const auto headers = List(stream);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].position, 5);
    EXPECT_TRUE(headers[0].Writable());
    EXPECT_EQ(headers[1].startCodePosition, 12 + 6 + 1);
    EXPECT_EQ(headers[1].length, 3u);
    EXPECT_EQ(headers[1].bytes, (std::array<std::uint8_t, 8>{0x16, 0x00, 0xF0}));
    EXPECT_FALSE(headers[1].Writable());
    // The stream ends right behind a start code: no byte of the header, no place.
    const auto bare = List(PictureStart() + SequenceHeader().substr(0, 4));
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].position, 0);
    EXPECT_FALSE(bare[0].Writable());
    EXPECT_TRUE(List("").empty());
}

}  // namespace
}  // namespace tolvane
