/*
 * Computes the playback window's geometry in twips with plain arithmetic and no shared state.
 * PictureRatio picks the width-to-height ratio, and FitPicture centres a picture of that ratio in
 * the view area that LayoutViewArea yields. MinimumWindowSize and ComputeZoom size the outer
 * window, and DestinationPixels turns twips into the pixel counts the media service takes.
 * SmallerZoomFactor and IsZoomFactor step through and recognise the fixed zoom factors.
 */
#include "playback/PictureLayout.h"

#include <cmath>

#include "common/Numbers.h"

namespace tolvane {
namespace {

constexpr double kFourThirds = 4.0 / 3.0;

// Rejects NaN, infinities, zero and negatives, such as the result of a division by zero.
bool Usable(double ratio) { return std::isfinite(ratio) && ratio > 0; }

}  // namespace

double PictureRatio(const RatioInputs& in) {
    double ratio = kFourThirds;
    switch (in.mode) {
        case kRatio4x3:
            break;
        case kRatio16x9:
            ratio = 16.0 / 9.0;
            break;
        case kRatioAspectReference:
            // Example: 720×480 with aspect text "1.0950" gives 720 / 480 / 1.095 ≈ 1.37.
            if (in.frameWidth != 0 && in.frameHeight != 0)
                ratio = static_cast<double>(in.frameWidth) / static_cast<double>(in.frameHeight) /
                        ReadLeadingNumber(in.aspectRatioText);
            break;
        default:
            // Example: a 3000×2370 view area gives 2880 / 2250 = 1.28. An area no larger than its
            // margins gives a zero, negative or infinite ratio, which falls back to 4/3.
            ratio = (in.backWidth - kPictureMarginSum) / (in.backHeight - kPictureMarginSum);
            break;
    }
    return Usable(ratio) ? ratio : kFourThirds;
}

ViewAreaLayout LayoutViewArea(double clientWidth, double clientHeight, bool controlsVisible,
                              double controlWidth, double controlHeight) {
    ViewAreaLayout out;
    out.back.width = clientWidth;
    if (controlsVisible) {
        // Example: a 6000×5000 client with a 4000×600 control frame gives a view height of 4340,
        // controlLeft 1000 and controlTop 4340, since the view area's top stays 0.
        out.back.height = clientHeight - (controlHeight + kViewMargin);
        out.controlLeft = (clientWidth - controlWidth) / 2;
        out.controlTop = out.back.top + out.back.height;
    } else {
        out.back.height = clientHeight;
    }
    return out;
}

MinimumSizeFix MinimumWindowSize(double clientWidth, double clientHeight, double frameX,
                                 double frameY, bool controlsVisible, double controlWidth,
                                 double controlHeight) {
    MinimumSizeFix fix;
    if (controlsVisible) {
        const double minWidth = controlWidth + kPictureMarginSum;
        const double minHeight = controlHeight + kMinimumPictureHeightWithControls + kViewMargin;
        // Example: a control width of 4000 needs 4120 inside; a 3900-wide client then sets the
        // window width to 4120 + frameX.
        if (minWidth > clientWidth) fix.windowWidth = minWidth + frameX;
        if (minHeight > clientHeight) fix.windowHeight = minHeight + frameY;
    } else {
        if (clientWidth < kMinimumClientWithoutControls)
            fix.windowWidth = frameX + kMinimumClientWithoutControls;
        if (clientHeight < kMinimumClientWithoutControls)
            fix.windowHeight = frameY + kMinimumClientWithoutControls;
    }
    return fix;
}

TwipRect FitPicture(double backWidth, double backHeight, double d) {
    const double roomW = std::max(0.0, backWidth - kPictureMarginSum);
    const double roomH = std::max(0.0, backHeight - kPictureMarginSum);
    TwipRect r;
    if (roomW <= 0 || roomH <= 0) {  // no room: a picture of no size in the middle
        r.left = backWidth / 2;
        r.top = backHeight / 2;
        return r;
    }
    // The height fills when the room is wider than the picture, else the width does.
    if (roomW / roomH - d > 0) {
        r.height = roomH;
        r.width = roomH * d;
    } else {
        r.width = roomW;
        r.height = roomW / d;
    }
    r.top = (backHeight - r.height) / 2;
    r.left = (backWidth - r.width) / 2;
    return r;
}

std::optional<ZoomSize> ComputeZoom(const ZoomInputs& in) {
    if (in.frameHeight <= 0) return std::nullopt;
    // The width comes from the frame height times the ratio, not from the frame width. Example:
    // 480 pixels, factor 1, ratio 4/3 and 15 twips per pixel give 9600×7200.
    const double pictureW = in.frameHeight * in.factor * in.ratio * in.twipsPerPixelX;
    const double pictureH = in.frameHeight * in.factor * in.twipsPerPixelY;
    ZoomSize out;
    out.windowWidth = RoundHalfEven(pictureW + in.borderX + kPictureMarginSum + in.frameX);
    out.windowHeight =
        RoundHalfEven(pictureH + in.borderY + kPictureMarginSum + in.controlsHeight + in.frameY);
    // The control frame's minimum can widen the window while the picture box keeps its own width.
    if (out.windowWidth < in.minimumWidth + in.frameX)
        out.windowWidth = in.minimumWidth + in.frameX;
    // The fit is checked after that widening, so a wide control frame alone can make a factor not
    // fit.
    if (in.workWidth < out.windowWidth || in.workHeight < out.windowHeight) return std::nullopt;
    out.pictureWidth = pictureW + in.borderX;
    out.pictureHeight = pictureH + in.borderY;
    return out;
}

float SmallerZoomFactor(float factor) {
    // Thresholds, not exact values: 2.5 steps to 1, and 0.5 or anything below 1 steps to 0.
    if (factor >= 3) return 2;
    if (factor >= 2) return 1;
    if (factor >= 1) return 0.5f;
    return 0;
}

bool IsZoomFactor(double viewSize) {
    // Exact comparison; 1.5, for example, is not a zoom factor.
    return viewSize == 0.5 || viewSize == 1 || viewSize == 2 || viewSize == 3;
}

std::int32_t DestinationPixels(double twips, double twipsPerPixel) {
    const double factor = RoundHalfEven(twipsPerPixel);
    if (factor == 0) return 0;
    // Example: 1000 twips at 15 twips per pixel is 66.67, truncated to 66. A non-finite quotient
    // gives 0.
    const double q = std::trunc(RoundHalfEven(twips) / factor);
    return std::isfinite(q) ? static_cast<std::int32_t>(q) : 0;
}

}  // namespace tolvane
