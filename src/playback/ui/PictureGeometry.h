// The playback window's picture size and layout: the resize rule, the view area, the zoom factors
// with their fallback, fit-to-window, the display-ratio modes and the control frame's visibility.
// After every change of the picture's place or size the player is told the window the picture
// fills. Lengths are twips, as the window's settings keep them.
#pragma once

#include <QMargins>
#include <QSize>

#include "playback/PictureLayout.h"
#include "playback/ui/PlaybackControls.h"

namespace tolvane {

class PictureGeometry {
  public:
    PictureGeometry(const PlaybackEnvironment& env, const PlaybackControls& controls)
        : env_(env), c_(controls) {}

    // The zoom factor (0.5, 1, 2, 3), or 0: the picture fits the window.
    float ViewSize() const { return viewSize_; }
    // The stored view size at load, with its item checked (any other value checks fit).
    void RestoreViewSize(float viewSize);

    void ResizeRule();
    void LayoutViewArea();
    float ApplyZoom(float factor);
    void ViewSizeItemClick(float factor);
    void FitToWindowClick();
    void WindowSizeFix();
    void RatioSelected();
    void ControlFrameClick(bool nowChecked);
    // Tells the player the window the picture fills.
    void TellPicture();

    // The window's outer size (frame included) and its state.
    double WindowWidth() const;
    double WindowHeight() const;
    void SetWindowWidth(double twips);
    void SetWindowHeight(double twips);
    bool IsNormalState() const;
    // Places a control at a rectangle of twips in its parent.
    static void Place(QWidget* w, const TwipRect& r);

  private:
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    QMargins FrameMargins() const;
    double ClientWidth() const;
    double ClientHeight() const;
    void AfterSizeChange(const QSize& before);
    TwipRect Geometry(const QWidget* w) const;
    double PictureRatioNow() const;
    ZoomInputs ZoomInputsFor(float factor) const;
    void PlaceZoomed(const ZoomSize& zoom, double controlsHeight);
    void CheckViewSizeItem(QAction* item);
    QAction* ViewSizeItemOf(float factor) const;

    const PlaybackEnvironment& env_;
    const PlaybackControls& c_;
    float viewSize_ = 0;
    bool isZooming_ = false;
};

}  // namespace tolvane
