// The bit-rate analysis and the video buffer model on real streams (checked against ffprobe's
// packet sizes and a model worked out by hand) and on small byte-level video streams.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bitrate/CodedPictures.h"
#include "bitrate/RateIntervals.h"
#include "bitrate/VbvModel.h"
#include "common/ByteSource.h"
#include "support/Fixtures.h"
#include "syntax/SequenceHeader.h"

namespace tolvane {
namespace {

using test::Fixture;

constexpr double kNtscPeriod = 1001.0 / 30000.0;

CodedPictures Read(const std::string& bytes) {
    MemorySource source(bytes);
    PictureReadResult result = ReadCodedPictures(source);
    EXPECT_EQ(result.end, PictureReadEnd::Completed);
    return std::move(result.stream);
}

CodedPictures ReadFixture(const char* name) { return Read(test::ReadBytes(Fixture(name))); }

// ffprobe's video packet sizes in decode order (NAME.sizes.csv, made as tests/fixtures/README.md
// says).
std::vector<std::int64_t> ProbedSizes(const std::string& name) {
    std::ifstream in(Fixture(name + ".sizes.csv"));
    std::vector<std::int64_t> sizes;
    for (std::int64_t size = 0; in >> size;) sizes.push_back(size);
    return sizes;
}

// Each picture with the headers before it is one of ffprobe's video packets, and each second's
// bits are the sum of that second's packets; only the sequence end code (4 bytes), which ffprobe
// counts into the last packet, lies outside every picture.
TEST(BitrateAnalysis, PicturesAndSecondsAgreeWithFfprobePacketSizes) {
    for (const std::string name : {"ffmpeg-ntsc-vcd", "mplex-vcd", "highq-underflow"}) {
        SCOPED_TRACE(name);
        const CodedPictures stream = ReadFixture((name + ".mpg").c_str());
        const std::vector<std::int64_t> probed = ProbedSizes(name);
        ASSERT_EQ(stream.pictures.size(), probed.size());
        for (std::size_t i = 0; i < probed.size(); ++i)
            EXPECT_NEAR(stream.pictures[i].Bytes(), probed[i], i + 1 == probed.size() ? 4 : 0)
                << "picture " << i;

        const std::vector<RateSpan> seconds = RateSpans(stream, RateInterval::Second);
        std::size_t next = 0;
        for (const RateSpan& second : seconds) {
            std::int64_t bits = 0;
            int pictures = 0;
            const double end = std::floor(second.start) + 1;
            for (; next < probed.size() && static_cast<double>(next) * kNtscPeriod < end - 1e-9;
                 ++next, ++pictures)
                bits += probed[next] * 8;
            EXPECT_EQ(second.pictures, pictures);
            EXPECT_NEAR(static_cast<double>(second.bits), static_cast<double>(bits), 4 * 8);
            EXPECT_NEAR(second.Rate(), static_cast<double>(second.bits) / (pictures * kNtscPeriod),
                        1e-6);
        }
        EXPECT_EQ(next, probed.size());
    }
}

// The Video-CD streams of ffmpeg (constant rate, vbv_delay given) and of mpeg2enc + mplex
// (vbv_delay FFFF) keep the 40 KB buffer: no violation, and a highest fullness within it.
TEST(BitrateAnalysis, VideoCdFixturesKeepTheBuffer) {
    struct Case {
        const char* file;
        bool variableRate;
    };
    for (const Case c : {Case{"ffmpeg-ntsc-vcd.mpg", false}, Case{"ffmpeg-bframes-vcd.mpg", false},
                         Case{"one-gop-vcd.mpg", false}, Case{"mplex-vcd.mpg", true}}) {
        SCOPED_TRACE(c.file);
        const CodedPictures stream = ReadFixture(c.file);
        const VbvResult vbv = ModelVbv(stream);
        ASSERT_EQ(vbv.parts.size(), 1u);
        EXPECT_EQ(vbv.parts[0].state, VbvPartState::Modelled);
        EXPECT_EQ(vbv.parts[0].variableRate, c.variableRate);
        EXPECT_EQ(vbv.parts[0].bufferBits, 40960 * 8);
        EXPECT_TRUE(vbv.Passed()) << vbv.violations.size() << " violations, the first at picture "
                                  << vbv.violations.front().picture;
        EXPECT_LE(vbv.highest, 40960 * 8 + 1150000 / 90000.0);
        EXPECT_GT(vbv.lowest, 0);
    }
}

// The stream re-encoded at a constant high quality whose header was rewritten to 1,150,000 bit/s
// and a 40,960-byte buffer (vbv_delay FFFF). By hand, from ffprobe's packet sizes 16,883, 13,968,
// 14,051 and 14,047 bytes: the buffer fills to 40,960 bytes, and each frame period brings
// 1,150,000 × 1001 / 30000 / 8 = 4,796.458 bytes more; when picture 3 is due it holds
// 40,960 − 16,883 − 13,968 − 14,051 + 3 × 4,796.458 = 10,447.375 bytes, 3,599.625 short of it.
TEST(BitrateAnalysis, HighRateStreamUnderflowsWhereTheHandModelSays) {
    const CodedPictures stream = ReadFixture("highq-underflow.mpg");
    const VbvResult vbv = ModelVbv(stream);
    ASSERT_EQ(vbv.parts.size(), 1u);
    EXPECT_TRUE(vbv.parts[0].variableRate);
    EXPECT_NEAR(vbv.parts[0].firstDecode, 40960 * 8 / 1150000.0, 1e-9);
    ASSERT_FALSE(vbv.violations.empty());
    const VbvViolation& first = vbv.violations.front();
    EXPECT_EQ(first.kind, VbvViolationKind::Underflow);
    EXPECT_EQ(first.picture, 3);
    EXPECT_NEAR(first.time, 3 * kNtscPeriod, 1e-9);
    EXPECT_NEAR(first.bits / 8, 3599.625, 1e-6);
    for (const VbvViolation& v : vbv.violations) EXPECT_EQ(v.kind, VbvViolationKind::Underflow);
    // The highest one-second rate is far above the stated one.
    const RateSummary summary = SummariseRates(stream, RateInterval::Second);
    EXPECT_EQ(summary.statedRate, 1150000);
    EXPECT_TRUE(summary.PeakAboveStated());
}

// A buffer stated smaller than the one the encoder kept overflows in the constant-rate model, at
// the first picture before which more than that waits.
TEST(BitrateAnalysis, SmallerStatedBufferOverflows) {
    std::string bytes = test::ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    const CodedPictures original = Read(bytes);
    const VbvResult kept = ModelVbv(original);
    // Every sequence header gets a 20,480-byte buffer.
    const auto at = static_cast<std::size_t>(original.parts[0].position - 1 + 4);
    syntax::SequenceHeaderBytes header;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), header.size(), header.begin());
    syntax::SequenceHeader fields = syntax::ReadSequenceHeader(header);
    fields.vbvUnits = 10;
    const auto rewritten = syntax::WriteSequenceHeader(fields);
    ASSERT_TRUE(rewritten);
    const std::string from(header.begin(), header.end());
    const std::string to(rewritten->begin(), rewritten->end());
    for (auto p = bytes.find(from); p != std::string::npos; p = bytes.find(from, p + 1))
        bytes.replace(p, from.size(), to);

    const VbvResult vbv = ModelVbv(Read(bytes));
    ASSERT_FALSE(vbv.violations.empty());
    std::size_t expected = 0;
    while (kept.before[expected] <= 20480 * 8 + 1150000 / 90000.0) ++expected;
    EXPECT_EQ(vbv.violations.front().kind, VbvViolationKind::Overflow);
    EXPECT_EQ(vbv.violations.front().picture, static_cast<std::int32_t>(expected));
    EXPECT_NEAR(vbv.violations.front().bits, kept.before[expected] - 20480 * 8, 1);
}

// Streams joined end to end: the model restarts at the second one's sequence (after mplex's
// sequence end code, or where ffmpeg's GOP time codes start again), which then fills and drains
// exactly as it does alone, on a time line that goes on from the first.
TEST(BitrateAnalysis, JoinedStreamRestartsTheModel) {
    const std::string second = test::ReadBytes(Fixture("highq-underflow.mpg"));
    const CodedPictures alone = Read(second);
    const VbvResult aloneVbv = ModelVbv(alone);
    for (const char* firstName : {"mplex-vcd.mpg", "ffmpeg-ntsc-vcd.mpg"}) {
        SCOPED_TRACE(firstName);
        const CodedPictures joined = Read(test::ReadBytes(Fixture(firstName)) + second);
        const VbvResult vbv = ModelVbv(joined);
        ASSERT_EQ(joined.parts.size(), 2u);
        EXPECT_EQ(joined.parts[1].firstPicture, 60);
        EXPECT_EQ(joined.parts[1].pictures, 15);
        EXPECT_NEAR(joined.DecodeTime(60), 60 * kNtscPeriod, 1e-9);
        EXPECT_EQ(vbv.parts[1].bitRate, 1150000);
        EXPECT_TRUE(vbv.parts[1].variableRate);
        ASSERT_EQ(vbv.violations.size(), aloneVbv.violations.size());
        for (std::size_t k = 0; k < vbv.violations.size(); ++k) {
            EXPECT_EQ(vbv.violations[k].picture, aloneVbv.violations[k].picture + 60);
            EXPECT_DOUBLE_EQ(vbv.violations[k].bits, aloneVbv.violations[k].bits);
        }
        for (std::size_t i = 0; i < alone.pictures.size(); ++i) {
            EXPECT_FLOAT_EQ(vbv.before[60 + i], aloneVbv.before[i]) << "picture " << i;
            EXPECT_FLOAT_EQ(vbv.after[60 + i], aloneVbv.after[i]) << "picture " << i;
        }
    }
}

// A bare video stream built byte by byte: a picture's size ends at the next picture, GOP or
// sequence header or sequence end code (slices and user data stay inside it); the headers
// between two pictures are the next one's; display order is the GOP's first picture plus the
// temporal reference; a sequence header after a sequence end code starts a new part.
TEST(BitrateAnalysis, PictureSizesHeadersAndOrderOfABareStream) {
    const auto code = [](int c) { return std::string("\x00\x00\x01", 3) + static_cast<char>(c); };
    // 352×240, 29.97 fps, 1,150,000 bit/s, 40 KB buffer.
    const std::string sequence = code(0xB3) + std::string("\x16\x00\xF0\xC4\x02\xCE\xE0\xA0", 8);
    const std::string gop = code(0xB8) + std::string("\x00\x08\x00\x00", 4);
    // temporal_reference, coding type, vbv_delay FFFF.
    const auto picture = [&](int temporal, int type, std::size_t body) {
        const int b0 = temporal >> 2;
        const int b1 = ((temporal & 3) << 6) | (type << 3) | 0x07;
        return code(0x00) +
               std::string{static_cast<char>(b0), static_cast<char>(b1), '\xFF', '\xF8'} +
               code(0x01) + std::string(body, '\x55');
    };
    const std::string stream = sequence + gop + picture(0, 1, 100) + picture(2, 2, 50) +
                               picture(1, 3, 20) + code(0xB2) + "user" + gop + picture(0, 1, 70) +
                               code(0xB7) + sequence + gop + picture(0, 1, 30);
    const CodedPictures read = Read(stream);
    ASSERT_EQ(read.pictures.size(), 5u);
    struct Expected {
        std::int64_t size, headerBytes;
        std::int32_t displayIndex, gop, part;
        char type;
    };
    const Expected expected[] = {{108 + 4, 12 + 8, 0, 0, 0, 'I'},
                                 {58 + 4, 0, 2, 0, 0, 'P'},
                                 {28 + 4 + 8, 0, 1, 0, 0, 'B'},
                                 {78 + 4, 8, 3, 1, 0, 'I'},
                                 {38 + 4, 12 + 8, 0, 2, 1, 'I'}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.pictures[i].size, expected[i].size);
        EXPECT_EQ(read.pictures[i].headerBytes, expected[i].headerBytes);
        EXPECT_EQ(read.pictures[i].displayIndex, expected[i].displayIndex);
        EXPECT_EQ(read.pictures[i].gop, expected[i].gop);
        EXPECT_EQ(read.pictures[i].part, expected[i].part);
        EXPECT_EQ(CodingTypeLetter(read.pictures[i].codingType), expected[i].type);
    }
    // The sequence end code belongs to no picture.
    std::int64_t bytes = 0;
    for (const CodedPicture& p : read.pictures) bytes += p.Bytes();
    EXPECT_EQ(bytes + 4, static_cast<std::int64_t>(stream.size()));
    ASSERT_EQ(read.parts.size(), 2u);
    EXPECT_EQ(read.parts[1].firstPicture, 4);
    EXPECT_NEAR(read.DisplayTime(1), 2 * kNtscPeriod, 1e-12);
    EXPECT_NEAR(read.DecodeTime(4), 4 * kNtscPeriod, 1e-12);
    const auto gops = RateSpans(read, RateInterval::Gop);
    ASSERT_EQ(gops.size(), 3u);
    EXPECT_EQ(gops[0].pictures, 3);
    EXPECT_EQ(gops[0].bits, (112 + 20 + 62 + 40) * 8);
}

}  // namespace
}  // namespace tolvane
