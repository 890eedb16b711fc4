/*
 * Checks how the analysis layer decodes MPEG header bytes and looks up its code tables, and what a
 * default MpegInfo record holds. DecodeSequenceHeader takes the eight bytes behind a sequence
 * header start code and DecodeAudioHeader the two bytes behind an audio frame sync. The code
 * tables map each raw code to a list position and a display text, and back from that text to the
 * code.
 */
#include <gtest/gtest.h>

#include "analysis/MpegInfo.h"

namespace tolvane {
namespace {

TEST(MpegInfo, VideoCdHeaderBytesDecodeToTheNtscValues) {
    // Both values of the last byte must decode the same, so a change that reads those low bits
    // into a field fails here.
    for (std::uint8_t b8 : {0xA0, 0xA7}) {  // the low three bits of b8 belong to no field
        const auto f = DecodeSequenceHeader({0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, b8});
        EXPECT_EQ(f.frameWidth, 352);
        EXPECT_EQ(f.frameHeight, 240);
        EXPECT_EQ(f.aspectRatioCode, 12);
        EXPECT_EQ(f.frameRateCode, 4);
        EXPECT_EQ(f.videoBitRate, 1150000);
        EXPECT_EQ(f.vbvBufferSize, 40960);
    }
    // These two audio header bytes give bit-rate index 11, which the code tables show as 224000,
    // and index 0 for both the sampling rate and the mode.
    const auto a = DecodeAudioHeader({0xB0, 0x04});
    EXPECT_EQ(a.bitRateIndex, 11);
    EXPECT_EQ(a.samplingRateIndex, 0);
    EXPECT_EQ(a.modeIndex, 0);
    // With every bit set, each field holds its largest raw value, so the results show the units
    // applied: the bit-rate field times 400 and the buffer field times 2048.
    const auto m = DecodeSequenceHeader({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(m.frameWidth, 4095);
    EXPECT_EQ(m.videoBitRate, 262143 * 400);
    EXPECT_EQ(m.vbvBufferSize, 1023 * 2048);
}

// A code with no entry gives no position and no text, not a zero or empty value.
TEST(MpegInfo, CodeTablesMapCodesPositionsAndTexts) {
    struct Case {
        CodeList list;
        int code;
        std::optional<int> position;
        std::optional<std::string> text;
    } cases[] = {
        {CodeList::AspectRatio, 12, 11, "1.0950"},
        {CodeList::AspectRatio, 0, {}, {}},
        {CodeList::AspectRatio, 15, {}, {}},
        {CodeList::FrameRate, 1, 0, "23.976"},
        {CodeList::FrameRate, 4, 3, "29.970"},
        {CodeList::FrameRate, 9, {}, {}},
        {CodeList::FrameRate, 0, {}, {}},
        {CodeList::AudioBitRate, 0, 0, "Free"},
        {CodeList::AudioBitRate, 11, 11, "224000"},
        {CodeList::AudioBitRate, 15, 15, "Bad"},
        {CodeList::SamplingRate, 3, 3, "Reserved"},
        {CodeList::AudioMode, 1, 1, "ジョイントステレオ"},
        {CodeList::AudioMode, 3, 3, "モノラル"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PositionOfCode(c.list, c.code), c.position) << c.code;
        EXPECT_EQ(TextOfCode(c.list, c.code), c.text) << c.code;
        // The round trip is only checked where a text exists, because CodeOfText cannot return a
        // code that has no text.
        if (c.text) {
            EXPECT_EQ(CodeOfText(c.list, *c.text), c.code);
        }
    }
    // The lookup by text needs an exact match, so "29.970" is found but "29.97" is not.
    EXPECT_EQ(CodeOfText(CodeList::FrameRate, "29.97"), std::nullopt);
    // These sizes match the cases above: aspect codes 0 and 15 and frame-rate codes 0 and 9 have
    // no entries, while all 16 audio bit-rate indexes have one.
    EXPECT_EQ(CodeTable(CodeList::AspectRatio).size(), 14u);
    EXPECT_EQ(CodeTable(CodeList::FrameRate).size(), 8u);
    EXPECT_EQ(CodeTable(CodeList::AudioBitRate).size(), 16u);
}

TEST(MpegInfo, ANewRecordIsEmpty) {
    const MpegInfo info;
    EXPECT_TRUE(info.FilePath.empty());
    EXPECT_FALSE(info.HasVideoPaddingPack);
    EXPECT_EQ(info.SequenceHeaderBytes, (std::array<std::uint8_t, 8>{}));
    // Changing one audio header byte must make the records unequal, so equality compares the byte
    // arrays as well as the scalar fields.
    MpegInfo copy = info;
    copy.AudioHeaderBytes[0] = 1;
    EXPECT_NE(copy, info);
}

}  // namespace
}  // namespace tolvane
