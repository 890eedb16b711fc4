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

// Streams that put prefixes at every place of a 64-byte block and across block and piece
// boundaries, with runs of zeros before them and 01 bytes without zeros, and streams dense with
// zeros and ones.
std::vector<std::vector<std::uint8_t>> TestStreams() {
    std::mt19937 random(21);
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
    return streams;
}

// Every kind of the prefix search the processor runs (vector blocks, the last block of a piece
// searched as its last 64 bytes, short pieces byte by byte) finds the ends of the prefixes a
// byte-by-byte loop finds, from every start and in pieces of every length around the block size;
// told to pass over slices, it may leave out only prefixes whose code byte in the piece is that of
// a slice.
TEST(PrefixSearch, EveryKindFindsWhatAPlainLoopFinds) {
    using prefix_search::Kind;
    const auto slice = [](std::uint8_t code) { return code >= 0x01 && code <= 0xAF; };
    for (const Kind kind : {Kind::Plain, Kind::Sse2, Kind::Avx2}) {
        if (!prefix_search::Supported(kind)) continue;
        for (const bool skipSlices : {false, true}) {
            for (const auto& stream : TestStreams()) {
                for (const std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{65},
                                            std::size_t{66}, std::size_t{67}, std::size_t{129},
                                            std::size_t{130}, std::size_t{131}, stream.size()}) {
                    for (const std::size_t from :
                         {std::size_t{2}, std::size_t{3}, std::size_t{40}, std::size_t{64},
                          std::size_t{65}, std::size_t{66}}) {
                        if (from > n) continue;
                        const auto kept = [&](std::size_t k) {
                            return !skipSlices || k + 1 >= n || !slice(stream[k + 1]);
                        };
                        std::vector<std::size_t> expected, got;
                        for (std::size_t k = from; k < n; ++k)
                            if (stream[k - 2] == 0 && stream[k - 1] == 0 && stream[k] == 1 &&
                                kept(k))
                                expected.push_back(k);
                        for (std::size_t k = from; (k = prefix_search::FindPrefixEnd(
                                                        stream.data(), n, k, kind, skipSlices)) < n;
                             ++k)
                            if (kept(k)) got.push_back(k);
                        ASSERT_EQ(got, expected)
                            << "kind " << static_cast<int>(kind) << ", skipping slices "
                            << skipSlices << ", " << n << " bytes from " << from;
                    }
                }
            }
        }
    }
    // The vector kinds pass over a slice's prefix within a block.
    std::vector<std::uint8_t> bytes(300, 0x55);
    for (const auto& [at, code] : {std::pair{100, 0x05}, std::pair{200, 0x00}}) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 1;
        bytes[at + 3] = static_cast<std::uint8_t>(code);
    }
    for (const Kind kind : {Kind::Sse2, Kind::Avx2}) {
        if (!prefix_search::Supported(kind)) continue;
        EXPECT_EQ(prefix_search::FindPrefixEnd(bytes.data(), bytes.size(), 2, kind, false), 102u);
        EXPECT_EQ(prefix_search::FindPrefixEnd(bytes.data(), bytes.size(), 2, kind, true), 202u);
        // A prefix that ends a piece whose last block is whole: the slice code behind the piece
        // is not its to read.
        EXPECT_EQ(prefix_search::FindPrefixEnd(bytes.data(), 103, 39, kind, true), 102u);
    }
}

// The finder, whichever search it runs, finds in pieces of every length the start codes a
// byte-by-byte search finds.
TEST(VideoStartCodeFinder, FindsWhatAPlainSearchFindsWhereverPiecesAndBlocksEnd) {
    std::array<std::int8_t, 256> fields{};
    const auto streams = TestStreams();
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
