/*
 * Drives the calculator the way its form does. Each test starts from Opened(), sets text fields,
 * and calls the selection, medium and update methods. It then reads back the formatted fields, the
 * target size and which controls are enabled. The expected strings fix the formatting: two
 * decimals for sizes and rates, zero-padded seconds, and disc-size labels that follow the disc
 * type. Every test builds its own calculator, so no state carries between tests.
 */
#include <gtest/gtest.h>

#include "calc/Calculator.h"

namespace tolvane {
namespace {

// Every test starts here, so the values Open fills (a first CD medium and 50 minutes) are the
// common starting point.
Calculator Opened() {
    Calculator c;
    c.Open();
    return c;
}

// After Open the bit rate is the computed quantity, so its field is greyed while the size stays
// editable. The target is the 650 MB first CD medium.
TEST(Calculator, OpeningFillsTheFirstCdMediumForAVideoCd) {
    const Calculator c = Opened();
    EXPECT_EQ(c.fields.MpegFileSize, "737.43");
    EXPECT_EQ(c.fields.VideoBitRate, "1807.80");
    EXPECT_EQ(c.fields.DatFileSize, "746.48");
    EXPECT_EQ(c.fields.DiscSize, "DATファイルサイズ");
    EXPECT_EQ(c.fields.PlayMin, "50");
    EXPECT_EQ(c.fields.PlaySec, "00");
    EXPECT_EQ(c.vobTarget, 650);
    EXPECT_FALSE(c.enabled.VideoBitRate);
    EXPECT_FALSE(c.enabled.KeepVobSize);
    EXPECT_TRUE(c.enabled.MpegFileSize);
}

TEST(Calculator, ComputesEachQuantityFromTheOthers) {
    Calculator size = Opened();
    size.fields.VideoBitRate = "1150";
    // Making the size the computed quantity recomputes it from the typed rate and greys both its
    // field and the medium buttons. At 1150 kbit/s over 50 minutes it comes to 498.69.
    size.SelectComputed(ComputedQuantity::MpegFileSize);
    EXPECT_EQ(size.fields.MpegFileSize, "498.69");
    EXPECT_FALSE(size.enabled.MpegFileSize);
    EXPECT_FALSE(size.enabled.MediaButtons);

    Calculator time = Opened();
    time.fields.VideoBitRate = "1150";
    time.SelectComputed(ComputedQuantity::PlayTime);  // T = 4436 s
    // 4436 s splits into 73 min 56 s, since 73 × 60 = 4380.
    EXPECT_EQ(time.fields.PlayMin, "73");
    EXPECT_EQ(time.fields.PlaySec, "56");
    EXPECT_FALSE(time.enabled.PlayTime);
}

TEST(Calculator, ZeroAndNegativeResultsAreShownAsTheyCome) {
    Calculator c = Opened();
    // A zero play time gives a bit rate of "0" without decimals, not a division error.
    c.fields.PlayMin = "0";
    c.fields.PlaySec = "00";
    c.UpdateCalculator();
    EXPECT_EQ(c.fields.VideoBitRate, "0");

    // 1 MB for 50 minutes leaves less than the audio stream needs.
    c.fields.PlayMin = "50";
    c.fields.MpegFileSize = "1";
    c.UpdateCalculator();
    // The negative rate is written with its sign rather than clamped.
    EXPECT_EQ(c.fields.VideoBitRate, "-221.24");

    Calculator time = Opened();
    time.SelectComputed(ComputedQuantity::PlayTime);
    // With the time computed, a zero bit rate gives 0:00.
    time.fields.VideoBitRate = "0";
    time.UpdateCalculator();
    EXPECT_EQ(time.fields.PlayMin, "0");
    EXPECT_EQ(time.fields.PlaySec, "00");

    // A medium from the settings so large that the play time does not fit 32 bits: no time
    // rather than an overflow.
    Calculator huge = Opened();
    // A size of 1e15 MB is printed in full with two decimals, while the time falls back to 0:00.
    huge.media.dvdSizeMb = 1e15;
    huge.SelectComputed(ComputedQuantity::PlayTime);
    // A data disc has no disc file, so the medium size goes straight into the MPEG size.
    huge.SelectDisc(DiscType::DataDisc);
    huge.PressMedium(Medium::Dvd);
    EXPECT_EQ(huge.fields.MpegFileSize, "1000000000000000.00");
    EXPECT_EQ(huge.fields.PlayMin, "0");
    EXPECT_EQ(huge.fields.PlaySec, "00");
}

TEST(Calculator, SecondCdMediumTargetIsRoundedToTwoDecimals) {
    Calculator c = Opened();
    c.PressMedium(Medium::Cd2);
    // The rounding to two decimals makes 703.12 exact enough for a double comparison.
    EXPECT_DOUBLE_EQ(c.vobTarget, 703.12);
}

TEST(Calculator, DataDiscHasNoDiscFile) {
    Calculator c = Opened();
    c.SelectDisc(DiscType::DataDisc);
    c.PressMedium(Medium::Cd1);
    // On a data disc the medium size is the MPEG size itself, and both disc-file fields are blank.
    EXPECT_EQ(c.fields.MpegFileSize, "650.00");
    EXPECT_EQ(c.fields.DatFileSize, "");
    EXPECT_EQ(c.fields.DiscSize, "");
}

TEST(Calculator, DvdMediumFitsTheVobFileToTheDisc) {
    Calculator c = Opened();
    c.fields.PlayMin = "120";
    // Switching to DVD-Video relabels the disc size and enables the keep-VOB-size box.
    c.SelectDisc(DiscType::DVDVideo);
    EXPECT_EQ(c.fields.DiscSize, "VOBファイルサイズ");
    EXPECT_TRUE(c.enabled.KeepVobSize);

    c.fields.MpegFileSize = "4482.27";
    c.Recalculate();
    EXPECT_EQ(c.fields.DatFileSize, "4516.03");  // first pass: 33.76 MB too big, next try 4448.51

    // The DVD medium fits the MPEG size until the VOB file equals the 4482.27 target. The fitted
    // 4448.78 differs from the first-pass guess of 4448.51.
    c.PressMedium(Medium::Dvd);
    EXPECT_EQ(c.fields.MpegFileSize, "4448.78");
    EXPECT_EQ(c.fields.VideoBitRate, "4883.28");
    EXPECT_EQ(c.fields.DatFileSize, "4482.27");
    EXPECT_DOUBLE_EQ(c.vobTarget, 4482.27);
}

TEST(Calculator, KeepingTheVobSizeGreysTheSizeAndFollowsEveryChange) {
    Calculator c = Opened();
    c.fields.PlayMin = "120";
    c.SelectDisc(DiscType::DVDVideo);
    c.PressMedium(Medium::Dvd);
    c.keepVobSizeChecked = true;
    // The checked flag is set before the handler runs, and the handler then greys the size field.
    c.ClickKeepVobSize();
    EXPECT_FALSE(c.enabled.MpegFileSize);

    c.fields.AudioBitRate = "384";
    c.UpdateCalculator();
    // With the box kept, a higher audio rate leaves the VOB size at its target.
    EXPECT_EQ(c.fields.DatFileSize, "4482.27");

    // Back to Video-CD: the box is greyed, so the size is free again.
    c.SelectDisc(DiscType::VideoCD);
    EXPECT_FALSE(c.enabled.KeepVobSize);
    EXPECT_TRUE(c.enabled.MpegFileSize);
    c.SelectComputed(ComputedQuantity::MpegFileSize);
    // Once the size is the computed quantity, a data disc keeps its field greyed too.
    c.SelectDisc(DiscType::DataDisc);
    EXPECT_FALSE(c.enabled.MpegFileSize);
}

TEST(Calculator, FittingStopsWithoutBitRateSizeOrTime) {
    Calculator c = Opened();
    c.SelectDisc(DiscType::DVDVideo);
    c.SelectComputed(ComputedQuantity::MpegFileSize);
    c.fields.VideoBitRate = "0";
    c.fields.MpegFileSize = "123.45";
    // With a zero bit rate there is nothing to fit, so the typed size stays as it was.
    c.FitVobSize(4482.27);
    EXPECT_EQ(c.fields.MpegFileSize, "123.45");
}

// Each case runs the key-release correction and then focus-loss formatting on whatever the key
// left. The correction clamps to 99999.99 for rates, 9999 minutes and 59 seconds, and lifts
// negatives to 0. On leaving, sizes gain two decimals and drop trailing junk. Seconds get a
// leading zero, an empty seconds field becomes "00", and "7.50" minutes becomes "7.5".
TEST(Calculator, TypingIsPulledIntoRangeAndLeavingFormatsTheField) {
    struct Case {
        CalcTextField field;
        const char* typed;
        const char* afterKey;  // nullptr: unchanged
        const char* afterLeaving;
    } cases[] = {
        {CalcTextField::VideoBitRate, "123456", "99999.99", "99999.99"},
        {CalcTextField::VideoBitRate, "-1", "0", "0.00"},
        {CalcTextField::MpegFileSize, "700", nullptr, "700.00"},
        {CalcTextField::MpegFileSize, "1807.8x", nullptr, "1807.80"},
        {CalcTextField::PlayMin, "10000", "9999", "9999"},
        {CalcTextField::PlayMin, "7.50", nullptr, "7.5"},
        {CalcTextField::PlaySec, "75", "59", "59"},
        {CalcTextField::PlaySec, "5", nullptr, "05"},
        {CalcTextField::PlaySec, "1.5", nullptr, "1.5"},
        {CalcTextField::PlaySec, "", nullptr, "00"},
    };
    for (const Case& c : cases) {
        const auto corrected = KeyReleaseCorrection(c.field, c.typed);
        EXPECT_EQ(corrected.value_or("unchanged"), c.afterKey ? c.afterKey : "unchanged")
            << c.typed;
        EXPECT_EQ(FocusLossText(c.field, corrected.value_or(c.typed)).text, c.afterLeaving)
            << c.typed;
    }
    // Above 59 seconds only reaches focus loss without a key release (pasted text).
    EXPECT_EQ(FocusLossText(CalcTextField::PlaySec, "59.5").text, "59");
    // Pulling the value back to 59 also asks for all of the text to be selected.
    EXPECT_TRUE(FocusLossText(CalcTextField::PlaySec, "59.5").selectAll);
}

}  // namespace
}  // namespace tolvane
