#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "demux/VideoStartCodes.h"

namespace tolvane {
namespace {

class Collect : public VideoStartCodeListener {
  public:
    bool StartCode(const VideoStartCode& code) override {
        found.push_back({code.position, code.code});
        return true;
    }
    std::vector<std::pair<std::int64_t, std::uint8_t>> found;
};

// Every start code of `bytes` (file positions from 1), found byte by byte.
std::vector<std::pair<std::int64_t, std::uint8_t>> Plain(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::pair<std::int64_t, std::uint8_t>> out;
    for (std::size_t k = 0; k + 3 < bytes.size(); ++k)
        if (bytes[k] == 0 && bytes[k + 1] == 0 && bytes[k + 2] == 1) {
            out.push_back({static_cast<std::int64_t>(k) + 1, bytes[k + 3]});
            k += 2;  // the next prefix may begin at the code byte
        }
    return out;
}

// The search goes 64 bytes at a time: prefixes at every place of a block and across block and
// piece boundaries, runs of zeros before them, 01 bytes without zeros, and data that is dense
// with zeros and ones, fed in pieces of every length, are found exactly as a byte-by-byte search
// finds them.
TEST(VideoStartCodeFinder, FindsWhatAPlainSearchFindsWhereverPiecesAndBlocksEnd) {
    std::mt19937 random(21);
    std::array<std::int8_t, 256> fields{};
    std::vector<std::vector<std::uint8_t>> streams;
    for (std::size_t at = 0; at < 140; ++at) {
        std::vector<std::uint8_t> bytes(260, 0x55);
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 1;
        bytes[at + 3] = 0xB3;
        bytes[at + 70] = 1;   // a one without zeros before it
        bytes[at + 100] = 0;  // a zero run that ends in a one
        bytes[at + 101] = 0;
        bytes[at + 102] = 0;
        bytes[at + 103] = 1;
        bytes[at + 104] = 0x00;  // a picture start code
        streams.push_back(bytes);
    }
    for (int k = 0; k < 40; ++k) {
        std::vector<std::uint8_t> bytes(1000);
        // Mostly zeros and ones, so that prefixes overlap and stand everywhere.
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 1 : 0);
        streams.push_back(bytes);
    }
    for (const auto& bytes : streams) {
        const auto expected = Plain(bytes);
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{63}, std::size_t{64},
              std::size_t{65}, std::size_t{129}, bytes.size()}) {
            Collect got;
            VideoStartCodeFinder finder(fields, got);
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                const std::size_t n = std::min(piece, bytes.size() - at);
                ASSERT_TRUE(finder.Feed({bytes.data() + at, n}, static_cast<std::int64_t>(at) + 1));
            }
            finder.Finish();
            ASSERT_EQ(got.found, expected) << "pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace tolvane
