/*
 * Checks the MPEG-1 and MPEG-2 stream syntax readers and writers against fixed byte strings. It
 * covers the sequence, GOP, picture, pack, system, packet and audio frame headers, the sequence
 * display extension and the code tables behind them. Fixed-size headers are read from byte arrays
 * and written back, so most tests assert that reading then writing gives the same bytes. A field
 * too large for its bits makes the writer return nothing. Variable-length headers are read from a
 * pointer and a size, mostly built by StreamBuilder helpers, and a size too short for the header
 * makes the reader return nothing. Expected values for Video CD streams come from the vcd
 * constants.
 */
#include <gtest/gtest.h>

#include "support/StreamBuilder.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/CodeTables.h"
#include "syntax/GopHeader.h"
#include "syntax/PackHeader.h"
#include "syntax/PacketHeader.h"
#include "syntax/PictureHeader.h"
#include "syntax/SequenceDisplayExtension.h"
#include "syntax/SequenceHeader.h"
#include "syntax/SystemHeader.h"
#include "syntax/VideoCd.h"

namespace tolvane::syntax {
namespace {

// Views a string's bytes as unsigned bytes for the pointer-and-size readers; the string must
// outlive the returned pointer.
const std::uint8_t* U(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The bytes after the start code must read into fields equal to the Video CD constants and write
// back unchanged.
TEST(StreamSyntax, SequenceHeaderReadsAndWritesTheVideoCdBytes) {
    const SequenceHeaderBytes bytes{0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA7};
    const SequenceHeader h = ReadSequenceHeader(bytes);
    EXPECT_EQ(h.horizontalSize, vcd::kFrameWidth);
    EXPECT_EQ(h.verticalSize, vcd::kFrameHeight);
    EXPECT_EQ(h.aspectRatioCode, vcd::kAspectRatioCode);
    EXPECT_EQ(h.frameRateCode, vcd::kFrameRateCode);
    EXPECT_EQ(h.BitRate(), vcd::kVideoBitRate);
    EXPECT_EQ(h.VbvBufferSize(), vcd::kVbvBufferSize);
    EXPECT_EQ(h.trailingBits, 7);
    EXPECT_EQ(WriteSequenceHeader(h), bytes);

    SequenceHeader wide = h;
    wide.horizontalSize = 4096;  // 13 bits
    // A size that does not fit its field makes the writer return an empty optional instead of
    // truncating.
    EXPECT_FALSE(WriteSequenceHeader(wide));
    // Bytes with the marker bit clear still read, so the written byte 6 differs from the byte that
    // was read.
    SequenceHeader noMarker = ReadSequenceHeader({0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xC0, 0xA0});
    EXPECT_EQ((*WriteSequenceHeader(noMarker))[6], 0xE0);  // the marker bit is always written
}

TEST(StreamSyntax, GopHeaderTimeCodesAndFlags) {
    struct Case {
        GopHeaderBytes bytes;
        GopHeader header;
    } cases[] = {
        {{0x00, 0x08, 0x00, 0x00}, {false, 0, 0, 0, 0, false, false}},
        {{0x00, 0x08, 0x00, 0x40}, {false, 0, 0, 0, 0, true, false}},
        // 01:02:03, picture 29, drop frame, broken link
        {{0x84, 0x28, 0x6E, 0xA0}, {true, 1, 2, 3, 29, false, true}},
        {{0x7F, 0xFF, 0xFF, 0x80}, {false, 31, 63, 63, 63, false, false}},
    };
    // Each case must round-trip both ways, so the reader and writer agree on every bit of the time
    // code and both flags.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadGopHeader(c.bytes), c.header);
        EXPECT_EQ(WriteGopHeader(c.header), c.bytes);
    }
    // The last case round-trips 63 minutes, and one past that fails to write.
    GopHeader late;
    late.minutes = 64;
    EXPECT_FALSE(WriteGopHeader(late));
}

TEST(StreamSyntax, PictureHeaderGivesTemporalReferenceAndType) {
    // temporal_reference 2, B picture, vbv_delay FFFF
    const PictureHeader h = ReadPictureHeader({0x00, 0x9F, 0xFF, 0xF8});
    EXPECT_EQ(h.temporalReference, 2);
    EXPECT_EQ(h.codingType, static_cast<int>(PictureCodingType::B));
    EXPECT_EQ(h.vbvDelay, 0xFFFF);
    // All temporal reference bits set give 1023, the largest value.
    EXPECT_EQ(ReadPictureHeader({0xFF, 0xC8, 0x00, 0x00}).temporalReference, 1023);
    EXPECT_EQ(PictureCodingTypeLetter(1), 'I');
    // Only coding types that have a letter map; 0 and 5 give none.
    EXPECT_EQ(PictureCodingTypeLetter(0), std::nullopt);
    EXPECT_EQ(PictureCodingTypeLetter(5), std::nullopt);
}

TEST(StreamSyntax, PackHeadersOfBothGenerations) {
    const std::string mpeg1 = test::PackHeader();
    const auto h1 = ReadPackHeader(U(mpeg1), mpeg1.size());
    ASSERT_TRUE(h1);
    EXPECT_FALSE(h1->mpeg2);
    EXPECT_EQ(h1->length, 12u);
    EXPECT_EQ(h1->muxRate, vcd::kMuxRate);
    // The mux rate is taken from three header bytes; this trio gives 3527.
    EXPECT_EQ(Mpeg1MuxRate(0x80, 0x1B, 0x8F), 3527);
    EXPECT_TRUE(mpeg1.starts_with(kMpeg1FileStart));

    // MPEG-2: SCR 1, program_mux_rate 25200, three stuffing bytes.
    const std::string mpeg2 = test::Bytes(
        {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x0C, 0x01, 0x01, 0x89, 0xC3, 0xFB});
    const auto h2 = ReadPackHeader(U(mpeg2), mpeg2.size());
    ASSERT_TRUE(h2);
    EXPECT_TRUE(h2->mpeg2);
    // The 14 bytes given plus the three stuffing bytes the header announces make the length 17.
    EXPECT_EQ(h2->length, 17u);
    EXPECT_EQ(h2->systemClockReference, 1u);
    EXPECT_EQ(h2->muxRate, 25200);
    // 13 bytes are fewer than the 17-byte MPEG-2 pack, so the reader returns nothing rather than
    // reading past the end.
    EXPECT_FALSE(ReadPackHeader(U(mpeg2), 13));
}

TEST(StreamSyntax, SystemHeaderStreamEntries) {
    for (const int stream : {0xE0, 0xC0}) {
        const std::string bytes = test::SystemHeader(stream);
        const auto h = ReadSystemHeader(U(bytes), bytes.size());
        ASSERT_TRUE(h);
        EXPECT_EQ(h->rateBound, vcd::kMuxRate);
        EXPECT_EQ(h->audioBound, 0);
        EXPECT_EQ(h->videoBound, 1);
        ASSERT_EQ(h->streams.size(), 1u);
        EXPECT_EQ(h->streams[0].streamId, stream);
        // The first stream bound entry starts at kSystemHeaderFirstBoundOffset, and its first byte
        // is the stream id.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[kSystemHeaderFirstBoundOffset]), stream);
        EXPECT_EQ(h->streams[0].boundScale, stream == 0xE0);
        EXPECT_EQ(h->streams[0].sizeBound, stream == 0xE0 ? 46 : 32);
    }
    // Cut to 10 bytes, the header is incomplete and reading fails.
    const std::string cut = test::SystemHeader(0xE0).substr(0, 10);
    EXPECT_FALSE(ReadSystemHeader(U(cut), cut.size()));
}

TEST(StreamSyntax, PacketHeaderLengthsAndTimeStamps) {
    struct Case {
        std::string header;
        std::optional<std::size_t> length;
        std::optional<std::uint64_t> pts;
    } cases[] = {
        {test::BufferAndPts(), 7, 0},
        {test::PtsOnly(), 5, 0},
        {test::Bytes({0xFF, 0xFF, 0x0F}), 3, std::nullopt},
        {test::Bytes({0x31, 0x00, 0x03, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01}), 10, 0x8000},
        {test::Bytes({0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x03}), 8, 1},
        {test::Bytes({0x50}), std::nullopt, std::nullopt},  // a buffer-size field cut short
        {test::Bytes({0x00}), std::nullopt, std::nullopt},
    };
    // PacketHeaderLength is checked for every case, even where ReadPacketHeader fails. The time
    // stamp is checked only for headers that read.
    for (const Case& c : cases) {
        const auto h = ReadPacketHeader(U(c.header), c.header.size());
        EXPECT_EQ(PacketHeaderLength(U(c.header), c.header.size()), c.length) << c.header.size();
        if (h) {
            EXPECT_EQ(h->presentationTime, c.pts);
        }
    }
    const std::string packet = test::Packet(0xE0, test::PtsOnly(), "abc");
    // A video packet of PtsOnly's five header bytes and three payload bytes gives 5 + 3 = 8.
    EXPECT_EQ(PacketLength(U(packet)), 8u);
}

TEST(StreamSyntax, AudioFrameHeaderFields) {
    const auto h = ReadAudioFrameHeader({0xFF, 0xFD, 0xB0, 0x04});
    ASSERT_TRUE(h);
    EXPECT_EQ(h->id, 1);
    EXPECT_EQ(h->layer, 2);  // Layer II
    EXPECT_FALSE(h->protection);
    EXPECT_EQ(h->tail.bitRateIndex, vcd::kAudioBitRateIndex);
    EXPECT_EQ(h->tail.samplingRateIndex, vcd::kSamplingRateIndex);
    EXPECT_EQ(h->tail.mode, static_cast<int>(vcd::kAudioMode));
    EXPECT_TRUE(h->tail.original);
    EXPECT_FALSE(ReadAudioFrameHeader({0xFF, 0xEF, 0xB0, 0x04}));
    // IsMpeg1AudioFrameStart looks at only the first three bytes.
    EXPECT_TRUE(IsMpeg1AudioFrameStart(0xFF, 0xFD, 0xB0));
    EXPECT_TRUE(IsMpeg1AudioFrameStart(0xFF, 0xF8, 0xEF));
    EXPECT_FALSE(IsMpeg1AudioFrameStart(0xFF, 0xF7, 0xB0));  // ID bit 0
    EXPECT_FALSE(IsMpeg1AudioFrameStart(0xFF, 0xFD, 0xF0));  // bit-rate index 15
    EXPECT_FALSE(IsMpeg1AudioFrameStart(0xFE, 0xFD, 0xB0));

    const AudioHeaderBytes odd{0xB3, 0xFF};  // padding, private, mode 3 and every low bit set
    // The tail round-trips even with unusual bits, so the writer keeps each bit the reader takes.
    EXPECT_EQ(WriteAudioHeaderTail(ReadAudioHeaderTail(odd)), odd);
    AudioHeaderTail bad = ReadAudioHeaderTail(odd);
    // 16 does not fit the bit-rate index field, so the writer returns nothing.
    bad.bitRateIndex = 16;
    EXPECT_FALSE(WriteAudioHeaderTail(bad));
}

TEST(StreamSyntax, CodeTablesGiveExactRatesAndTexts) {
    const auto ntsc = FrameRateOfCode(vcd::kFrameRateCode);
    ASSERT_TRUE(ntsc);
    EXPECT_EQ(ntsc->numerator, 30000);
    EXPECT_EQ(ntsc->denominator, 1001);
    EXPECT_STREQ(ntsc->text, "29.970");
    EXPECT_EQ(FrameRateOfCode(vcd::kFilmFrameRateCode)->numerator, 24000);
    // Codes 0 and 9 fall outside the frame rate table and give nothing.
    EXPECT_FALSE(FrameRateOfCode(0));
    EXPECT_FALSE(FrameRateOfCode(9));
    EXPECT_EQ(AudioBitRates()[vcd::kAudioBitRateIndex].bitsPerSecond, 224000);
    EXPECT_EQ(SamplingRates()[vcd::kSamplingRateIndex].hertz, 44100);
    // AspectRatios is indexed from code 1, hence the minus one.
    EXPECT_STREQ(AspectRatios()[vcd::kAspectRatioCode - 1].text, "1.0950");

    // The rate depends on the layer as well as the index. Index 0, index 15 and layer 0 give no
    // rate.
    EXPECT_EQ(Mpeg1AudioKilobitsPerSecond(2, vcd::kAudioBitRateIndex), 224);
    EXPECT_EQ(Mpeg1AudioKilobitsPerSecond(1, 14), 320);  // Layer III
    EXPECT_EQ(Mpeg1AudioKilobitsPerSecond(3, 14), 448);  // Layer I
    EXPECT_EQ(Mpeg1AudioKilobitsPerSecond(3, 9), 288);
    EXPECT_FALSE(Mpeg1AudioKilobitsPerSecond(2, 0));  // free format
    EXPECT_FALSE(Mpeg1AudioKilobitsPerSecond(2, 15));
    EXPECT_FALSE(Mpeg1AudioKilobitsPerSecond(0, 5));
}

TEST(StreamSyntax, SequenceDisplayExtensionWithAndWithoutColourDescription) {
    // Identifier 2, video format 1, then 720 x 576 with the marker bit between them.
    const auto plain =
        ReadSequenceDisplayExtension({0x22, 0x0B, 0x42, 0x12, 0x00, 0x00, 0x00, 0x00});
    // ExtensionIdentifier takes the identifier from the first byte alone.
    EXPECT_EQ(ExtensionIdentifier(0x22), kSequenceDisplayExtensionId);
    EXPECT_EQ(plain.videoFormat, 1);
    EXPECT_FALSE(plain.colourDescription);
    EXPECT_EQ(plain.displayHorizontalSize, 720);
    EXPECT_EQ(plain.displayVerticalSize, 576);

    // With the colour description flag set, three more bytes hold primaries, transfer and matrix,
    // so the sizes sit three bytes later than in the plain case.
    const auto coloured =
        ReadSequenceDisplayExtension({0x23, 0x01, 0x05, 0x06, 0x0B, 0x42, 0x12, 0x00});
    EXPECT_TRUE(coloured.colourDescription);
    EXPECT_EQ(coloured.colourPrimaries, 1);
    EXPECT_EQ(coloured.transferCharacteristics, 5);
    EXPECT_EQ(coloured.matrixCoefficients, 6);
    EXPECT_EQ(coloured.displayHorizontalSize, 720);
    EXPECT_EQ(coloured.displayVerticalSize, 576);
    // The largest sizes: every size bit set.
    const auto widest = ReadSequenceDisplayExtension({0x20, 0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0});
    // 16383 is the largest 14-bit value.
    EXPECT_EQ(widest.displayHorizontalSize, 16383);
    EXPECT_EQ(widest.displayVerticalSize, 16383);
}

}  // namespace
}  // namespace tolvane::syntax
