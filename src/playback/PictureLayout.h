// The geometry of the playback window, in twips: the view area (a black background with the
// picture on it, 60 twips of margin on every side) above the control frame, the picture's ratio
// for each display mode, fitting the picture into the view area, and the window size around a
// picture of a zoom factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane {

inline constexpr double kViewMargin = 60;  // view area edge to picture, and below the controls
inline constexpr double kPictureMarginSum = 120;  // both margins of one axis
inline constexpr double kMinimumClientWithoutControls = 500;
inline constexpr double kMinimumPictureHeightWithControls = 500;
inline constexpr int kFallbackWorkAreaWidth = 640;  // pixels, when the desktop cannot be asked
inline constexpr int kFallbackWorkAreaHeight = 480;

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipRect&) const = default;
};

// The display-ratio modes, by their index in the MovieDisplayRatio list.
enum DisplayRatioMode : int {
    kRatio4x3 = 0,
    kRatio16x9 = 1,
    kRatioWindow = 2,
    kRatioAspectReference = 3,
};

// What the picture's ratio is computed from.
struct RatioInputs {
    int mode = kRatioAspectReference;
    int frameWidth = 0;
    int frameHeight = 0;
    std::string_view aspectRatioText;  // the main window's pel aspect ratio, e.g. "1.0950"
    double backWidth = 0;              // the view area's size
    double backHeight = 0;
};

// Width / height of the picture: 4/3 and 16/9 for modes 0 and 1; the frame size divided by the
// pel aspect ratio in mode 3; the view area less its margins in mode 2 (and any other index).
// Wherever that has no positive finite value (no frame size, no aspect text, a view area no larger
// than its margins) the ratio is 4/3.
double PictureRatio(const RatioInputs& in);

// The view area and the control frame for the window's client size: the view area spans the
// width and ends where the control frame (centred, 60 above the bottom) begins; without the
// controls it fills the client area.
struct ViewAreaLayout {
    TwipRect back;
    double controlLeft = 0;
    double controlTop = 0;
};
ViewAreaLayout LayoutViewArea(double clientWidth, double clientHeight, bool controlsVisible,
                              double controlWidth, double controlHeight);

// The outer window size that the resize rule enforces in the normal state: at least the control
// frame's width + 120 and its height + 560 inside with the controls, 500 × 500 without. Each
// member is set only when that axis must grow.
struct MinimumSizeFix {
    std::optional<double> windowWidth;
    std::optional<double> windowHeight;
};
MinimumSizeFix MinimumWindowSize(double clientWidth, double clientHeight, double frameX,
                                 double frameY, bool controlsVisible, double controlWidth,
                                 double controlHeight);

// The picture fitted into the view area less its margins at ratio d, centred.
TwipRect FitPicture(double backWidth, double backHeight, double d);

// Sizing the window around a picture of FrameHeight × factor pixels and d times as wide.
struct ZoomInputs {
    double factor = 1;
    int frameHeight = 0;  // pixels
    double ratio = 4.0 / 3.0;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
    double frameX = 0, frameY = 0;         // the window frame's overhead
    double borderX = 0, borderY = 0;       // the picture's border
    double minimumWidth = 0;               // control frame width + 120, 0 without the controls
    double controlsHeight = 0;             // control frame height + 60, 0 without the controls
    double workWidth = 0, workHeight = 0;  // the desktop work area in twips
};
struct ZoomSize {
    double windowWidth = 0, windowHeight = 0;
    double pictureWidth = 0, pictureHeight = 0;  // the picture box, border included
};
// Nothing when the window would not fit on the work area, and for a stream with no frame height
// (there is no picture size to zoom; the window then fits the picture to itself).
std::optional<ZoomSize> ComputeZoom(const ZoomInputs& in);

// The next smaller zoom factor to try when one does not fit: 3 → 2 → 1 → 0.5 → 0 (fit).
float SmallerZoomFactor(float factor);

// The zoom factors that have an item of their own; any other view size means fit-to-window.
bool IsZoomFactor(double viewSize);

// Pixels of a length in twips as the media service is told: the length rounded, divided by the
// rounded twips-per-pixel factor, truncated. 0 when the factor rounds to 0.
std::int32_t DestinationPixels(double twips, double twipsPerPixel);

}  // namespace tolvane
