#include <gtest/gtest.h>

#include "editing/HeaderBytes.h"

namespace tolvane {
namespace {

TEST(HeaderBytes, VideoCdValuesPackToTheKnownBytes) {
    const auto bytes = HeaderBytesFromFields(StartUpFieldValues(), 0xA4, 0xB0, 0x04);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->sequence,
              (std::array<std::uint8_t, 8>{0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA4}));
    EXPECT_EQ(bytes->audio, (std::array<std::uint8_t, 2>{0xB0, 0x04}));
    const auto codes = HeaderCodesFromFields(StartUpFieldValues());
    EXPECT_EQ(codes->bitRateUnits, 2875);
    EXPECT_EQ(codes->vbvUnits, 20);
}

TEST(HeaderBytes, BitsNoFieldOwnsComeFromTheStoredBytes) {
    FieldValues v = StartUpFieldValues();
    v.SelectText(CodeList::AudioMode, "モノラル");
    const auto bytes = HeaderBytesFromFields(v, 0x07, 0x03, 0x3F);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->sequence[7], 0xA7);  // V mod 32 = 20 -> A0, low three bits kept
    EXPECT_EQ(bytes->audio[0], 0xB3);     // padding and private bits kept
    EXPECT_EQ(bytes->audio[1], 0xFF);     // mode 3, low six bits kept
}

TEST(HeaderBytes, RoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* width;
        const char* bitRate;
        const char* vbv;
        bool fits;
    } cases[] = {
        {"352.5", "1150000", "40960", true},     // 352.5 -> 352
        {"4095", "104857200", "1044480", true},  // the largest values that fit
        {"352", "104857400", "40960", false},    // R = 262143.5, ties to the even 262144
        {"4096", "1150000", "40960", false},     // W needs 13 bits
        {"352", "104857500", "40960", false},    // R = 262143.75 -> 262144 does not fit 18 bits
        {"352", "1150000", "2097152", false},    // V = 1024
        {"abc", "1150000", "40960", false},      // not a number
        {"352px", "1150000", "40960", false},   {"-16", "1150000", "40960", false},
    };
    for (const Case& c : cases) {
        FieldValues v = StartUpFieldValues();
        v.FrameWidth = c.width;
        v.VideoBitRate = c.bitRate;
        v.VBVBuffer = c.vbv;
        EXPECT_EQ(HeaderBytesFromFields(v, 0, 0, 0).has_value(), c.fits)
            << c.width << " " << c.bitRate << " " << c.vbv;
    }
    FieldValues v = StartUpFieldValues();
    v.FrameWidth = "352.5";
    EXPECT_EQ(HeaderCodesFromFields(v)->width, 352);
    v.FrameWidth = "353.5";
    EXPECT_EQ(HeaderCodesFromFields(v)->width, 354);
    v.AspectRatio.reset();  // a list without selection
    EXPECT_FALSE(HeaderCodesFromFields(v));
}

}  // namespace
}  // namespace tolvane
