// The playback window's arithmetic: the position bar of long media, the time labels, the speed
// items, the picture ratio of each mode, fitting, and the window size of a zoom factor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "playback/PictureLayout.h"
#include "playback/Transport.h"

namespace tolvane {
namespace {

TEST(PositionBar, ScaleAndRoundingBothWays) {
    struct Case {
        double total;
        double scale;
        std::int32_t maximum;
    } cases[] = {{60, 1, 60},
                 {32767, 1, 32767},
                 {32768, 32768.0 / 32767, 32767},
                 {65534, 2, 32767},
                 {40000, 40000.0 / 32767, 32767},
                 {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_DOUBLE_EQ(FrameScaleFor(c.total), c.scale);
        EXPECT_EQ(PositionBarMaximum(c.total, FrameScaleFor(c.total)), c.maximum);
    }
    // 65534 frames: value 617 is frame 1234; frame 1235 is value 617.5, shown as the even 618,
    // and frame 1233 (616.5) as 616.
    EXPECT_EQ(FrameOfBarValue(617, 2), 1234);
    EXPECT_EQ(BarValueOfFrame(1235, 2), 618);
    EXPECT_EQ(BarValueOfFrame(1233, 2), 616);
    EXPECT_EQ(FrameOfBarValue(32767, 40000.0 / 32767), 40000);
    // A frame 0 (a failed query) or a negative reading shows at the bar's start.
    EXPECT_EQ(BarValueOfFrame(0, 1), 1);
    EXPECT_EQ(BarValueOfFrame(-5, 1), 1);
    EXPECT_EQ(BarValueOfFrame(1, 2), 1);  // 0.5 is below 1
}

TEST(PositionLabels, TimesAndNumbersThatDoNotDivide) {
    EXPECT_EQ(TotalTimeText(2002), "2.00");
    EXPECT_EQ(TotalTimeText(2186451), "2186.45");
    EXPECT_EQ(TotalTimeText(0), "0.00");
    EXPECT_EQ(CurrentTimeText(30, 60, 2002), "1.00");
    EXPECT_EQ(CurrentTimeText(1, 3, 1000), "0.33");
    EXPECT_EQ(CurrentTimeText(7, 0, 0), "0.00");  // no frames: 0, not a division by 0
    EXPECT_EQ(CurrentTimeText(0, 0, 0), "0.00");
    // Seven digits of frames and seven characters of seconds.
    EXPECT_EQ(CurrentTimeText(8888888, 8888888, 8888880), "8888.88");
}

TEST(SpeedItems, EightItemsByBarValue) {
    ASSERT_EQ(SpeedItems().size(), 8u);
    for (const SpeedItem& item : SpeedItems()) {
        EXPECT_EQ(item.speed, SpeedOfBarValue(item.percent)) << item.name;
        EXPECT_EQ(SpeedItemOfPercent(item.percent), &item);
    }
    EXPECT_STREQ(SpeedItemOfPercent(50)->caption, "x 0.50");
    EXPECT_EQ(SpeedItemOfPercent(101), nullptr);
    EXPECT_EQ(SpeedOfBarValue(200), 2000);
}

TEST(PictureRatio, EachModeAndWhatHasNoRatio) {
    struct Case {
        RatioInputs in;
        double ratio;
    } cases[] = {
        {{kRatio4x3, 352, 240, "1.0950", 0, 0}, 4.0 / 3.0},
        {{kRatio16x9, 352, 240, "1.0950", 0, 0}, 16.0 / 9.0},
        {{kRatioAspectReference, 352, 240, "1.0950", 0, 0}, 352.0 / 240.0 / 1.095},
        {{kRatioAspectReference, 352, 240, "1.0000", 0, 0}, 352.0 / 240.0},
        {{kRatioAspectReference, 0, 240, "1.0950", 0, 0}, 4.0 / 3.0},  // no frame width
        {{kRatioAspectReference, 352, 0, "1.0950", 0, 0}, 4.0 / 3.0},  // no frame height
        {{kRatioAspectReference, 352, 240, "", 0, 0}, 4.0 / 3.0},      // no list selection
        {{kRatioWindow, 352, 240, "", 7575, 3765}, 7455.0 / 3645.0},
        {{kRatioWindow, 352, 240, "", 7575, 120}, 4.0 / 3.0},  // no room for a picture
        {{9, 352, 240, "", 1120, 870}, 1000.0 / 750.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.mode) + " " + std::string(c.in.aspectRatioText));
        EXPECT_DOUBLE_EQ(PictureRatio(c.in), c.ratio);
    }
}

TEST(PictureLayout, ViewAreaMinimumSizesAndFit) {
    // With the controls: the view area ends where the frame starts, 60 above the bottom.
    ViewAreaLayout l = LayoutViewArea(9000, 6000, true, 7455, 1320);
    EXPECT_EQ(l.back, (TwipRect{0, 0, 9000, 4620}));
    EXPECT_EQ(l.controlLeft, 772.5);
    EXPECT_EQ(l.controlTop, 4620);
    EXPECT_EQ(LayoutViewArea(9000, 6000, false, 7455, 1320).back, (TwipRect{0, 0, 9000, 6000}));

    MinimumSizeFix fix = MinimumWindowSize(7000, 1800, 60, 60, true, 7455, 1320);
    EXPECT_EQ(fix.windowWidth, 7635.0);
    EXPECT_EQ(fix.windowHeight, 1940.0);
    fix = MinimumWindowSize(7575, 1880, 60, 60, true, 7455, 1320);
    EXPECT_FALSE(fix.windowWidth || fix.windowHeight);
    fix = MinimumWindowSize(499, 500, 60, 90, false, 7455, 1320);
    EXPECT_EQ(fix.windowWidth, 560.0);
    EXPECT_FALSE(fix.windowHeight);

    // Fit: a wide view area is filled by the height, a tall one by the width; centred.
    EXPECT_EQ(FitPicture(9120, 3120, 4.0 / 3), (TwipRect{2560, 60, 4000, 3000}));
    EXPECT_EQ(FitPicture(4120, 9120, 4.0 / 3), (TwipRect{60, 3060, 4000, 3000}));
    EXPECT_EQ(FitPicture(100, 3000, 4.0 / 3), (TwipRect{50, 1500, 0, 0}));
}

TEST(PictureLayout, ZoomSizesAndTheFallbackChain) {
    ZoomInputs in;
    in.factor = 1;
    in.frameHeight = 240;
    in.ratio = 4.0 / 3;
    in.borderX = in.borderY = 30;
    in.frameX = 60;
    in.frameY = 60;
    in.minimumWidth = 7575;
    in.controlsHeight = 1380;
    in.workWidth = 1280 * 15;
    in.workHeight = 1024 * 15;
    auto z = ComputeZoom(in);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->windowWidth, 7575 + 60);  // the control frame is wider than the picture
    EXPECT_EQ(z->windowHeight, 3600 + 30 + 120 + 1380 + 60);
    EXPECT_EQ(z->pictureWidth, 4800 + 30);
    EXPECT_EQ(z->pictureHeight, 3600 + 30);
    in.factor = 3;
    z = ComputeZoom(in);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->windowWidth, 14400 + 30 + 120 + 60);
    in.workHeight = 10000;  // too low for factor 3
    EXPECT_FALSE(ComputeZoom(in));
    in.factor = 1;
    in.frameHeight = 0;  // no picture size: nothing to zoom
    EXPECT_FALSE(ComputeZoom(in));

    EXPECT_EQ(SmallerZoomFactor(3), 2.0f);
    EXPECT_EQ(SmallerZoomFactor(2), 1.0f);
    EXPECT_EQ(SmallerZoomFactor(1), 0.5f);
    EXPECT_EQ(SmallerZoomFactor(0.5f), 0.0f);
    for (double v : {0.5, 1.0, 2.0, 3.0}) EXPECT_TRUE(IsZoomFactor(v));
    for (double v : {0.0, 1.5, -1.0, 4.0}) EXPECT_FALSE(IsZoomFactor(v));

    EXPECT_EQ(DestinationPixels(4800, 15), 320);
    EXPECT_EQ(DestinationPixels(4814.4, 15), 320);
    EXPECT_EQ(DestinationPixels(4800, 12), 400);
    EXPECT_EQ(DestinationPixels(4800, 0.2), 0);
}

}  // namespace
}  // namespace tolvane
