/*
 * Checks three editing helpers: CheckedFieldText, which parses and clamps one field's text;
 * SetVideoCdValues, which fills or adjusts a FieldValues set; and FieldValuesFromRecord, which
 * turns MpegInfo codes into field text and list selections.
 */
#include <gtest/gtest.h>

#include "editing/EditFields.h"

namespace tolvane {
namespace {

// Each field has its own minimum and maximum. Empty or non-numeric text gives the minimum ("abc"
// -> "16"), and trailing text is dropped ("352px" -> "352"). A leading space and an exponent are
// accepted (" 12.50e1" -> "125"). Fractions within range stay as typed, and values past the
// maximum are clamped ("5000" -> "4095").
TEST(EditFields, FocusLossCheckReadsTheLeadingNumberAndPullsItIntoRange) {
    struct Case {
        NumberField field;
        const char* text;
        const char* expected;
    } cases[] = {
        {NumberField::FrameWidth, "", "16"},
        {NumberField::FrameWidth, "5000", "4095"},
        {NumberField::FrameWidth, "352.7", "352.7"},
        {NumberField::FrameWidth, "352px", "352"},
        {NumberField::FrameHeight, "abc", "16"},
        {NumberField::FrameHeight, " 12.50e1", "125"},
        {NumberField::VideoBitRate, "0", "400"},
        {NumberField::VideoBitRate, "200000000", "104857500"},
        {NumberField::VideoBitRate, "1150100", "1150100"},
        {NumberField::VBVBuffer, "1000", "4096"},
        {NumberField::VBVBuffer, "2000000", "1044480"},
        {NumberField::VBVBuffer, "-5", "4096"},
    };
    // Streaming the input text makes a failure name its case.
    for (const Case& c : cases) EXPECT_EQ(CheckedFieldText(c.field, c.text), c.expected) << c.text;
}

TEST(EditFields, VideoCdValuesWithoutAFileSetEveryField) {
    FieldValues v;
    SetVideoCdValues(v, /*fileOpen=*/false);
    EXPECT_EQ(v.FrameWidth, "352");
    EXPECT_EQ(v.FrameHeight, "240");
    EXPECT_EQ(v.ListText(CodeList::AspectRatio), "1.0950");
    EXPECT_EQ(v.ListText(CodeList::FrameRate), "29.970");
    EXPECT_EQ(v.VBVBuffer, "40960");
    EXPECT_EQ(v.VideoBitRate, "1150000");
    EXPECT_EQ(v.ListText(CodeList::AudioBitRate), "224000");
    EXPECT_EQ(v.ListText(CodeList::SamplingRate), "44100");
    EXPECT_EQ(v.ListText(CodeList::AudioMode), "ステレオ");
    // The aspect selection is checked by its numeric code as well as by its displayed text.
    EXPECT_EQ(v.SelectedCode(CodeList::AspectRatio), 12);
}

// With a file open, the VBV text stays as it was. The 23.976 and 25.000 rates are kept and any
// other rate, empty included, becomes 29.970. Joint stereo and dual channel are kept, and mono
// becomes stereo.
TEST(EditFields, VideoCdValuesWithAFileKeepVbvTheFilmRateAndJointStereo) {
    struct Case {
        const char* rate;
        const char* mode;
        const char* expectedRate;
        const char* expectedMode;
    } cases[] = {
        {"23.976", "ジョイントステレオ", "23.976", "ジョイントステレオ"},
        {"25.000", "モノラル", "25.000", "ステレオ"},  // PAL keeps its rate
        {"30.000", "モノラル", "29.970", "ステレオ"},
        {"", "デュアルチャンネル", "29.970", "デュアルチャンネル"},
    };
    for (const Case& c : cases) {
        // A fresh FieldValues per case keeps selections from leaking between cases.
        FieldValues v;
        v.VBVBuffer = "237568";
        v.SelectText(CodeList::FrameRate, c.rate);
        v.SelectText(CodeList::AudioMode, c.mode);
        SetVideoCdValues(v, /*fileOpen=*/true);
        EXPECT_EQ(v.VBVBuffer, "237568");
        EXPECT_EQ(v.ListText(CodeList::FrameRate), c.expectedRate);
        EXPECT_EQ(v.ListText(CodeList::AudioMode), c.expectedMode);
    }
}

// Aspect code 0 and frame rate code 9 match no list entry, so those fields stay nullopt and show
// empty text. Audio bit rate index 15 and sampling index 3 do have entries, shown as "Bad" and
// "Reserved".
TEST(EditFields, ShowingARecordSelectsByCodeAndLeavesUnknownCodesUnselected) {
    MpegInfo info;
    info.FrameWidth = 352;
    info.AspectRatioCode = 0;
    info.FrameRateCode = 9;
    info.AudioBitRateIndex = 15;
    info.SamplingRateIndex = 3;
    const FieldValues v = FieldValuesFromRecord(info);
    EXPECT_EQ(v.FrameWidth, "352");
    EXPECT_EQ(v.AspectRatio, std::nullopt);
    EXPECT_EQ(v.FrameRate, std::nullopt);
    EXPECT_EQ(v.ListText(CodeList::AudioBitRate), "Bad");
    EXPECT_EQ(v.ListText(CodeList::SamplingRate), "Reserved");
    EXPECT_EQ(v.ListText(CodeList::AspectRatio), "");
}

}  // namespace
}  // namespace tolvane
