// The arithmetic of the playback window's transport: the position bar, whose range is a 16-bit
// integer and so steps several frames at a time on long streams, the time labels, and the speed
// bar with its eight speed items.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tolvane {

// The largest value of the position bar.
inline constexpr std::int32_t kPositionBarLimit = 32767;

// Frames per step of the position bar: total / 32767 when the total exceeds 32767, else 1.
double FrameScaleFor(double totalFrames);

// The position bar's maximum: total / scale rounded half to even (0 for an empty media).
std::int32_t PositionBarMaximum(double totalFrames, double frameScale);

// The frame a bar value stands for: value × scale, rounded half to even.
std::int32_t FrameOfBarValue(std::int32_t value, double frameScale);

// The bar value that shows a frame: frame / scale rounded half to even, and 1 when that quotient
// is below 1 (frame 0 of a failed position query, or a negative reading).
std::int32_t BarValueOfFrame(std::int32_t frame, double frameScale);

// The play time of the media in seconds with two decimals, from its length in milliseconds.
std::string TotalTimeText(std::int64_t lengthMilliseconds);

// The current time: current frame / total frames × play time, in seconds with two decimals. A
// media with no frames shows "0.00".
std::string CurrentTimeText(std::int64_t currentFrame, std::int64_t totalFrames,
                            std::int64_t lengthMilliseconds);

// The speed bar holds percent of normal speed; the media service takes thousandths.
inline constexpr std::int32_t kSpeedBarMinimum = 1;
inline constexpr std::int32_t kSpeedBarMaximum = 200;
inline constexpr std::int32_t kNormalSpeedPercent = 100;
inline std::int16_t SpeedOfBarValue(std::int32_t percent) {
    return static_cast<std::int16_t>(percent * 10);
}

// A speed item of the popup menu: the speed it sends, the bar value it sets.
struct SpeedItem {
    const char* name;  // objectName of the menu item
    const char* caption;
    std::int16_t speed;    // thousandths of normal speed
    std::int32_t percent;  // bar value
};

// The eight items in menu order: x 1.00, then the slower, then the faster ones.
std::span<const SpeedItem> SpeedItems();

// The item of a bar value (25, 50, … 200); nullptr for every other value.
const SpeedItem* SpeedItemOfPercent(std::int32_t percent);

}  // namespace tolvane
