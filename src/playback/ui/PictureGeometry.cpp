/*
 * Keeps the playback window's view area, picture box and control frame in place, in twips
 * converted from pixels through the window's logical DPI. ResizeRule is the central step: it
 * enlarges a normal window below its minimum, lays out the view area, places the picture by the
 * display-ratio mode or re-applies the zoom factor, and always ends by telling the player the
 * surface's native window. Zoom clicks go through ApplyZoom, whose isZooming_ flag makes
 * ResizeRule return at once while it resizes. viewSize_ holds the current factor, 0 meaning
 * fit-to-window.
 */
#include "playback/ui/PictureGeometry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QScreen>
#include <QWidget>

#include "analysis/ShownFile.h"
#include "common/Numbers.h"
#include "media/Player.h"
#include "ui/Twips.h"

namespace tolvane {
namespace {

// Left and top are inner minus outer, right and bottom outer minus inner; a window not yet framed
// gives all zeros. Example: outer left 100, inner left 104 gives a left margin of 4.
QMargins FrameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

// ---------------------------------------------------------------- the window in twips

double PictureGeometry::TwipsPerPixelX() const { return 1440.0 / c_.window->logicalDpiX(); }
// 1440 twips to the inch over the dots per inch: at 96 DPI one pixel is 15 twips.
double PictureGeometry::TwipsPerPixelY() const { return 1440.0 / c_.window->logicalDpiY(); }
// The client area, frame excluded.
double PictureGeometry::ClientWidth() const {
    return PixelsToTwipsX(c_.window, c_.window->width());
}
double PictureGeometry::ClientHeight() const {
    return PixelsToTwipsY(c_.window, c_.window->height());
}

// A window manager frames a window only once it is shown. Before that the frame of another shown
// window of the program stands in, so that a stored outer size gives the same window again.
QMargins PictureGeometry::FrameMargins() const {
    const QMargins own = FrameOf(c_.window);
    // A shown window keeps its own margins even when they are all zero.
    if (!own.isNull() || c_.window->isVisible()) return own;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == c_.window || !w->isVisible()) continue;
        if (const QMargins other = FrameOf(w); !other.isNull()) return other;
    }
    // No other shown, framed window: zero margins, so the outer size equals the client size.
    return own;
}

// Outer size: client pixels plus both frame margins, then converted to twips.
double PictureGeometry::WindowWidth() const {
    const QMargins frame = FrameMargins();
    return PixelsToTwipsX(c_.window, c_.window->width() + frame.left() + frame.right());
}
double PictureGeometry::WindowHeight() const {
    const QMargins frame = FrameMargins();
    return PixelsToTwipsY(c_.window, c_.window->height() + frame.top() + frame.bottom());
}

// True only when none of maximized, minimized and full screen is set.
bool PictureGeometry::IsNormalState() const {
    return !(c_.window->windowState() &
             (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

void PictureGeometry::SetWindowWidth(double twips) {
    QWidget* w = c_.window;
    const QSize before = w->size();
    // The twips are an outer size while resize takes a client size, so the frame is taken off,
    // keeping at least one pixel. Example: if 7575 twips come to 505 pixels and the frame is 4 +
    // 4, the client becomes 497 wide.
    const int frame = FrameMargins().left() + FrameMargins().right();
    w->resize(std::max(1, TwipsToPixelsX(w, twips) - frame), w->height());
    AfterSizeChange(before);
}

void PictureGeometry::SetWindowHeight(double twips) {
    QWidget* w = c_.window;
    const QSize before = w->size();
    const int frame = FrameMargins().top() + FrameMargins().bottom();
    w->resize(w->width(), std::max(1, TwipsToPixelsY(w, twips) - frame));
    AfterSizeChange(before);
}

// A shown window gets its resize event at once; a hidden one only when it is shown, so the resize
// rule runs here for it.
void PictureGeometry::AfterSizeChange(const QSize& before) {
    // Only for a hidden window, and only when the size really changed, so an unchanged size does
    // not rerun the rule.
    if (!c_.window->isVisible() && c_.window->size() != before) ResizeRule();
}

// The widget's rectangle in its parent, converted with the main window's DPI.
TwipRect PictureGeometry::Geometry(const QWidget* w) const {
    const QRect g = w->geometry();
    return {PixelsToTwipsX(c_.window, g.x()), PixelsToTwipsY(c_.window, g.y()),
            PixelsToTwipsX(c_.window, g.width()), PixelsToTwipsY(c_.window, g.height())};
}

// Converted with the parent's DPI, the counterpart of Geometry.
void PictureGeometry::Place(QWidget* w, const TwipRect& r) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, r.left), TwipsToPixelsY(p, r.top), TwipsToPixelsX(p, r.width),
                   TwipsToPixelsY(p, r.height));
}

// Gathers the ratio mode, the current file's frame size, the aspect text (empty when no callback
// is set) and the view back's size for PictureRatio.
double PictureGeometry::PictureRatioNow() const {
    const TwipRect back = Geometry(c_.viewBack);
    const std::string aspect = env_.aspectRatioText ? env_.aspectRatioText() : std::string();
    RatioInputs in;
    in.mode = c_.movieDisplayRatio->currentIndex();
    in.frameWidth = env_.state->CurrentInfo.FrameWidth;
    in.frameHeight = env_.state->CurrentInfo.FrameHeight;
    in.aspectRatioText = aspect;
    in.backWidth = back.width;
    in.backHeight = back.height;
    return PictureRatio(in);
}

// The picture box's surface is the window the player draws into, filling it whatever its shape.
void PictureGeometry::TellPicture() {
    // winId gives the surface's native window handle, passed to the player as an integer.
    env_.player->SetWindow(static_cast<std::int64_t>(c_.surface->winId()));
}

// ---------------------------------------------------------------- picture size and layout

void PictureGeometry::LayoutViewArea() {
    // The control frame's size is read before the layout; a hidden control frame is left where it
    // is.
    const TwipRect control = Geometry(c_.playControl);
    const bool controls = !c_.playControl->isHidden();
    const ViewAreaLayout layout = tolvane::LayoutViewArea(ClientWidth(), ClientHeight(), controls,
                                                          control.width, control.height);
    Place(c_.viewBack, layout.back);
    if (controls)
        Place(c_.playControl,
              {layout.controlLeft, layout.controlTop, control.width, control.height});
}

void PictureGeometry::ResizeRule() {
    // Guards against the resizes ApplyZoom makes, which would otherwise relayout over the zoomed
    // places.
    if (isZooming_) return;
    // The frame's size in twips, rounded half to even, for the minimum-size check.
    const double frameX = RoundHalfEven(WindowWidth() - ClientWidth());
    const double frameY = RoundHalfEven(WindowHeight() - ClientHeight());
    const bool controls = !c_.playControl->isHidden();
    const bool windowMode = c_.movieDisplayRatio->currentIndex() == kRatioWindow;
    // Maximizing drops any zoom factor: the picture fits the window again.
    if (c_.window->windowState() & Qt::WindowMaximized) {
        viewSize_ = 0;
        CheckViewSizeItem(c_.viewSizeWindow);
        LayoutViewArea();
    } else if (IsNormalState()) {
        const TwipRect control = Geometry(c_.playControl);
        // A normal window too small for its contents is enlarged; the zoomed layout is left to
        // WindowSizeFix below.
        const MinimumSizeFix fix = MinimumWindowSize(ClientWidth(), ClientHeight(), frameX, frameY,
                                                     controls, control.width, control.height);
        if (fix.windowWidth) SetWindowWidth(*fix.windowWidth);
        if (fix.windowHeight) SetWindowHeight(*fix.windowHeight);
        if (windowMode || c_.viewSizeWindow->isChecked()) LayoutViewArea();
    }
    // Read after any layout above, so the picture is placed in the view back's new size.
    const TwipRect back = Geometry(c_.viewBack);
    if (windowMode) {
        // Window mode: the picture fills the view back less a margin on each side, whatever its
        // ratio.
        Place(c_.viewWindow, {kViewMargin, kViewMargin, back.width - kPictureMarginSum,
                              back.height - kPictureMarginSum});
    } else if (viewSize_ > 0) {
        // A zoom factor is re-applied only in the normal state; otherwise the places stay as they
        // are.
        if (IsNormalState()) WindowSizeFix();
    } else {
        // Fit: the largest picture of the current ratio that fits the view back.
        Place(c_.viewWindow, FitPicture(back.width, back.height, PictureRatioNow()));
    }
    TellPicture();
}

ZoomInputs PictureGeometry::ZoomInputsFor(float factor) const {
    ZoomInputs in;
    in.factor = factor;
    in.frameHeight = env_.state->CurrentInfo.FrameHeight;
    in.ratio = PictureRatioNow();
    in.twipsPerPixelX = TwipsPerPixelX();
    in.twipsPerPixelY = TwipsPerPixelY();
    in.frameX = RoundHalfEven(WindowWidth() - ClientWidth());
    in.frameY = RoundHalfEven(WindowHeight() - ClientHeight());
    const QRect inner = c_.viewWindow->contentsRect();
    in.borderX = RoundHalfEven(PixelsToTwipsX(c_.window, c_.viewWindow->width() - inner.width()));
    in.borderY = RoundHalfEven(PixelsToTwipsY(c_.window, c_.viewWindow->height() - inner.height()));
    std::optional<QRect> work;
    // A workArea callback comes first, then the screen's available geometry, then fixed fallback
    // sizes when the window has no screen.
    if (env_.workArea) {
        work = env_.workArea(c_.window);
    } else if (const QScreen* s = c_.window->screen()) {
        work = s->availableGeometry();
    }
    const int workW = work ? work->width() : kFallbackWorkAreaWidth;
    const int workH = work ? work->height() : kFallbackWorkAreaHeight;
    in.workWidth = RoundHalfEven(workW * TwipsPerPixelX());
    in.workHeight = RoundHalfEven(workH * TwipsPerPixelY());
    // With the control frame shown the window must be at least as wide as it plus both margins,
    // and is taller by its height plus one margin; hidden, these inputs keep their defaults.
    if (c_.displayPlayControl->isChecked()) {
        const TwipRect control = Geometry(c_.playControl);
        in.minimumWidth = RoundHalfEven(control.width + kPictureMarginSum);
        in.controlsHeight = RoundHalfEven(control.height + kViewMargin);
    }
    return in;
}

// The picture 60 below the top and centred, the view area above the control frame.
void PictureGeometry::PlaceZoomed(const ZoomSize& zoom, double controlsHeight) {
    const TwipRect control = Geometry(c_.playControl);
    TwipRect picture{0, kViewMargin, zoom.pictureWidth, zoom.pictureHeight};
    // Centred across the client area.
    picture.left = (ClientWidth() - picture.width) / 2;
    Place(c_.viewWindow, picture);
    // The view back takes the client height less the controls' height.
    Place(c_.viewBack, {0, 0, ClientWidth(), ClientHeight() - controlsHeight});
    const TwipRect back = Geometry(c_.viewBack);
    // The control frame sits just below the view back, centred.
    Place(c_.playControl, {(ClientWidth() - control.width) / 2, back.top + back.height,
                           control.width, control.height});
}

float PictureGeometry::ApplyZoom(float factor) {
    // Returns 0 and changes nothing unless the window is in its normal state.
    if (!IsNormalState()) return 0;
    isZooming_ = true;
    const ZoomInputs in = ZoomInputsFor(factor);
    const std::optional<ZoomSize> zoom = ComputeZoom(in);
    // No size fits the work area: -1, with the flag cleared so later resizes run the rule again.
    if (!zoom) {
        isZooming_ = false;
        return -1;
    }
    // The window is sized first so that the places below use its new client size.
    SetWindowWidth(zoom->windowWidth);
    SetWindowHeight(zoom->windowHeight);
    PlaceZoomed(*zoom, in.controlsHeight);
    TellPicture();
    isZooming_ = false;
    return factor;
}

QAction* PictureGeometry::ViewSizeItemOf(float factor) const {
    // Exact comparisons; any other factor, 0 included, maps to the fit item.
    if (factor == 0.5f) return c_.viewSizeHalf;
    if (factor == 1) return c_.viewSize1x;
    if (factor == 2) return c_.viewSize2x;
    if (factor == 3) return c_.viewSize3x;
    return c_.viewSizeWindow;
}

void PictureGeometry::CheckViewSizeItem(QAction* item) {
    // Exactly one of the five view-size items ends up checked.
    for (QAction* a :
         {c_.viewSizeWindow, c_.viewSizeHalf, c_.viewSize1x, c_.viewSize2x, c_.viewSize3x})
        a->setChecked(a == item);
}

// A stored value that is no zoom factor is kept as it is, with the fit item checked.
void PictureGeometry::RestoreViewSize(float viewSize) {
    viewSize_ = viewSize;
    CheckViewSizeItem(ViewSizeItemOf(viewSize));
}

void PictureGeometry::ViewSizeItemClick(float factor) {
    QWidget* w = c_.window;
    // Maximized and minimized are cleared so ApplyZoom can work; full screen is left set.
    if (!IsNormalState())
        w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const float r = ApplyZoom(factor);
    // Each failure retries with SmallerZoomFactor's result until one fits; when none is left (0 or
    // below) the picture fits the window.
    if (r == -1) {
        const float smaller = SmallerZoomFactor(factor);
        if (smaller > 0)
            ViewSizeItemClick(smaller);
        else
            FitToWindowClick();
        return;
    }
    CheckViewSizeItem(ViewSizeItemOf(factor));
    // ApplyZoom's result: the factor applied.
    viewSize_ = r;
}

void PictureGeometry::FitToWindowClick() {
    viewSize_ = 0;
    CheckViewSizeItem(c_.viewSizeWindow);
    ResizeRule();
}

void PictureGeometry::WindowSizeFix() {
    // Runs the whole click path again, fallback included, but only when viewSize_ is a zoom
    // factor.
    if (IsZoomFactor(viewSize_)) ViewSizeItemClick(viewSize_);
}

void PictureGeometry::RatioSelected() {
    // Window mode forces fit and disables the factor items; the fit item is always enabled.
    const bool windowMode = c_.movieDisplayRatio->currentIndex() == kRatioWindow;
    if (windowMode) {
        viewSize_ = 0;
        CheckViewSizeItem(c_.viewSizeWindow);
    }
    for (QAction* a : {c_.viewSizeHalf, c_.viewSize1x, c_.viewSize2x, c_.viewSize3x})
        a->setEnabled(!windowMode);
    c_.viewSizeWindow->setEnabled(true);
    ResizeRule();
}

void PictureGeometry::ControlFrameClick(bool nowChecked) {
    // The item's check has already flipped.
    const TwipRect control = Geometry(c_.playControl);
    // The control frame's height plus one margin, the height the window gains or loses.
    const double change = control.height + kViewMargin;
    c_.playControl->setVisible(nowChecked);
    // In the normal state the window grows or shrinks so the view area keeps its size; otherwise
    // the resize rule lays out again.
    if (IsNormalState()) SetWindowHeight(WindowHeight() + (nowChecked ? change : -change));
    if (!IsNormalState())
        ResizeRule();
    else
        WindowSizeFix();
}

}  // namespace tolvane
