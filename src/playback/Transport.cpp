/*
 * Maps between movie frames and the position bar, formats times with two decimals, and lists the
 * eight playback speeds. Above kPositionBarLimit, frames are scaled down so the bar's range stays
 * at the limit. Every rounding to an int goes through ClampedRound.
 */
#include "playback/Transport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common/Numbers.h"

namespace tolvane {
namespace {

// The 1.00 item comes first; the rest follow in rising order.
constexpr std::array<SpeedItem, 8> kSpeedItems{{
    {"mnuPlaySpeed100", "x 1.00", 1000, 100},
    {"mnuPlaySpeed025", "x 0.25", 250, 25},
    {"mnuPlaySpeed050", "x 0.50", 500, 50},
    {"mnuPlaySpeed075", "x 0.75", 750, 75},
    {"mnuPlaySpeed125", "x 1.25", 1250, 125},
    {"mnuPlaySpeed150", "x 1.50", 1500, 150},
    {"mnuPlaySpeed175", "x 1.75", 1750, 175},
    {"mnuPlaySpeed200", "x 2.00", 2000, 200},
}};

// Rounded half to even and held to the 32-bit range; NaN gives 0.
std::int32_t ClampedRound(double value) {
    if (std::isnan(value)) return 0;
    const double r = RoundHalfEven(value);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamping while still a double keeps out-of-range values from an undefined conversion.
    return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

}  // namespace

double FrameScaleFor(double totalFrames) {
    // The scale is 1 up to the limit; above it the bar maximum becomes the limit itself.
    return totalFrames > kPositionBarLimit ? totalFrames / kPositionBarLimit : 1.0;
}

std::int32_t PositionBarMaximum(double totalFrames, double frameScale) {
    return ClampedRound(totalFrames / frameScale);
}

std::int32_t FrameOfBarValue(std::int32_t value, double frameScale) {
    return ClampedRound(static_cast<double>(value) * frameScale);
}

std::int32_t BarValueOfFrame(std::int32_t frame, double frameScale) {
    const double v = static_cast<double>(frame) / frameScale;
    // Frames below one bar step, frame 0 included, map to 1, so the bar's value is never below 1.
    return v >= 1.0 ? ClampedRound(v) : 1;
}

std::string TotalTimeText(std::int64_t lengthMilliseconds) {
    return Format0_00(static_cast<double>(lengthMilliseconds) / 1000.0);
}

std::string CurrentTimeText(std::int64_t currentFrame, std::int64_t totalFrames,
                            std::int64_t lengthMilliseconds) {
    // The guard also keeps a zero frame count from being used as a divisor.
    if (totalFrames <= 0) return "0.00";
    // Example: frame 150 of 300 in a 10000 ms movie gives 5 seconds.
    return Format0_00(static_cast<double>(currentFrame) / static_cast<double>(totalFrames) *
                      static_cast<double>(lengthMilliseconds) / 1000.0);
}

std::span<const SpeedItem> SpeedItems() { return kSpeedItems; }

const SpeedItem* SpeedItemOfPercent(std::int32_t percent) {
    // Only an exact percent matches; any other value, such as 110, gives nullptr.
    for (const SpeedItem& item : kSpeedItems)
        if (item.percent == percent) return &item;
    return nullptr;
}

}  // namespace tolvane
