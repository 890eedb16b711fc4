// The playback window's picture size and layout: the resize rule, the view area, the zoom
// factors with their fallback, fit-to-window, the display-ratio modes, the control frame's
// visibility and full screen. Lengths are twips, as the window's settings keep them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QResizeEvent>
#include <QScreen>

#include "analysis/ShownFile.h"
#include "common/Numbers.h"
#include "media/MediaCommands.h"
#include "playback/PlaybackOpen.h"
#include "playback/ui/PlayFileDialog.h"
#include "ui/Twips.h"

namespace tolvane {
namespace {

// The media alias that every command in this file addresses.
const char* const kAlias = kPlaybackAlias;

}  // namespace

// ---------------------------------------------------------------- geometry helpers

double PlayFileDialog::TwipsPerPixelX() const { return 1440.0 / logicalDpiX(); }
// A twip is 1/1440 inch, so dividing by the logical DPI gives twips per pixel: at 96 dpi one pixel
// is 15 twips.
double PlayFileDialog::TwipsPerPixelY() const { return 1440.0 / logicalDpiY(); }
// Client sizes are the widget's own width and height, with no frame.
double PlayFileDialog::ClientWidth() const { return PixelsToTwipsX(this, width()); }
double PlayFileDialog::ClientHeight() const { return PixelsToTwipsY(this, height()); }
namespace {
// Each margin is the gap between the frame geometry and the inner geometry. For example, an outer
// left of 100 and an inner left of 108 give a left margin of 8. A window with no frame yet gives
// all-zero margins.
QMargins FrameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}
}  // namespace

// A window manager frames a window only once it is shown. Before that the frame of another shown
// window of the program stands in, so that a stored outer size gives the same window again.
QMargins PlayFileDialog::FrameMargins() const {
    const QMargins own = FrameOf(this);
    // A shown window with zero margins really has no frame, so its own margins stand in that case
    // too.
    if (!own.isNull() || isVisible()) return own;
    // Takes the first other visible top-level window that has a nonzero frame.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        if (const QMargins other = FrameOf(w); !other.isNull()) return other;
    }
    // No framed window was found, so the margins are zero and outer sizes equal client sizes.
    return own;
}

// The outer width is the client width plus the left and right frame margins, converted to twips.
double PlayFileDialog::WindowWidth() const {
    const QMargins frame = FrameMargins();
    return PixelsToTwipsX(this, width() + frame.left() + frame.right());
}
double PlayFileDialog::WindowHeight() const {
    const QMargins frame = FrameMargins();
    return PixelsToTwipsY(this, height() + frame.top() + frame.bottom());
}

// Normal means neither maximized, minimized nor full screen.
bool PlayFileDialog::IsNormalState() const {
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// Converts the outer width to pixels and removes the frame to get the client width, which stays at
// least 1 pixel. For example, a conversion that gives 320 pixels with an 8-pixel frame on each
// side leaves 304. The height is kept.
void PlayFileDialog::SetWindowWidth(double twips) {
    const QSize before = size();
    const int frame = FrameMargins().left() + FrameMargins().right();
    resize(std::max(1, TwipsToPixelsX(this, twips) - frame), height());
    // On a shown window, resize() already produced a resize event that ran the resize rule.
    AfterSizeChange(before);
}

void PlayFileDialog::SetWindowHeight(double twips) {
    const QSize before = size();
    const int frame = FrameMargins().top() + FrameMargins().bottom();
    resize(width(), std::max(1, TwipsToPixelsY(this, twips) - frame));
    AfterSizeChange(before);
}

// A shown window gets its resize event at once; a hidden one only when it is shown, so the resize
// rule runs here for it.
void PlayFileDialog::AfterSizeChange(const QSize& before) {
    // An unchanged size runs nothing, so a repeated request does not lay the window out again.
    if (!isVisible() && size() != before) ResizeRule();
}

// Reads the widget's position in its parent and its size, converted with this window's DPI.
TwipRect PlayFileDialog::Geometry(const QWidget* w) const {
    const QRect g = w->geometry();
    return {PixelsToTwipsX(this, g.x()), PixelsToTwipsY(this, g.y()),
            PixelsToTwipsX(this, g.width()), PixelsToTwipsY(this, g.height())};
}

// Converts with the parent widget as the reference, then sets position and size in one call.
void PlayFileDialog::Place(QWidget* w, const TwipRect& r) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, r.left), TwipsToPixelsY(p, r.top), TwipsToPixelsX(p, r.width),
                   TwipsToPixelsY(p, r.height));
}

// Gathers the ratio list's mode, the file's frame size, the main window's aspect text and the view
// area's current size, and hands them to PictureRatio.
double PlayFileDialog::PictureRatioNow() const {
    const TwipRect back = Geometry(viewBack_);
    // A missing callback gives empty text, the same as a main window list with no selection.
    const std::string aspect = env_.aspectRatioText ? env_.aspectRatioText() : std::string();
    RatioInputs in;
    in.mode = movieDisplayRatio_->currentIndex();
    in.frameWidth = env_.state->CurrentInfo.FrameWidth;
    in.frameHeight = env_.state->CurrentInfo.FrameHeight;
    in.aspectRatioText = aspect;
    in.backWidth = back.width;
    in.backHeight = back.height;
    return PictureRatio(in);
}

// Gives the media the surface's native window id and sets the picture at origin 0,0 with the size
// of the picture box's contents. It runs after every layout change so the picture follows the box.
void PlayFileDialog::TellPicture() {
    MediaCommands& media = *env_.media;
    media.MediaSetWindow(kAlias, static_cast<std::int64_t>(surface_->winId()));
    const QRect inner = viewWindow_->contentsRect();
    media.MediaPutDestination(
        kAlias, 0, 0, DestinationPixels(PixelsToTwipsX(this, inner.width()), TwipsPerPixelX()),
        DestinationPixels(PixelsToTwipsY(this, inner.height()), TwipsPerPixelY()));
}

// ---------------------------------------------------------------- picture size and layout

void PlayFileDialog::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the layout follows the new size.
    QWidget::resizeEvent(event);
    ResizeRule();
}

void PlayFileDialog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Maximizing and restoring may reach the window after its new size.
    if (event->type() == QEvent::WindowStateChange) ResizeRule();
}

// Asks the layout helper to split the client area between the view area and the control frame at
// its current size. The control frame is placed only when it is shown.
void PlayFileDialog::LayoutViewArea() {
    const TwipRect control = Geometry(playControl_);
    const bool controls = !playControl_->isHidden();
    const ViewAreaLayout layout = tolvane::LayoutViewArea(ClientWidth(), ClientHeight(), controls,
                                                          control.width, control.height);
    Place(viewBack_, layout.back);
    if (controls)
        Place(playControl_, {layout.controlLeft, layout.controlTop, control.width, control.height});
}

// Keeps the layout consistent with the window state. When maximized, the picture returns to
// fit-to-window. In the normal state, the window is held at its minimum size. When minimized, no
// size is enforced. Afterwards the picture box is placed by mode: it fills the view area in
// window-ratio mode, takes the kept zoom factor again, or is fitted to the ratio.
void PlayFileDialog::ResizeRule() {
    // ApplyZoom resizes the window itself, and the resize events that causes must not run the rule
    // in between.
    if (isZooming_) return;
    // The frame sizes are taken as the outer size minus the client size, in twips.
    const double frameX = RoundHalfEven(WindowWidth() - ClientWidth());
    const double frameY = RoundHalfEven(WindowHeight() - ClientHeight());
    const bool controls = !playControl_->isHidden();
    if (windowState() & Qt::WindowMaximized) {
        viewSize_ = 0;
        CheckViewSizeItem(viewSizeWindow_);
        LayoutViewArea();
    } else if (IsNormalState()) {
        const TwipRect control = Geometry(playControl_);
        const MinimumSizeFix fix = MinimumWindowSize(ClientWidth(), ClientHeight(), frameX, frameY,
                                                     controls, control.width, control.height);
        // These resizes run this rule again, through a resize event or through AfterSizeChange,
        // before the rest of this pass continues.
        if (fix.windowWidth) SetWindowWidth(*fix.windowWidth);
        if (fix.windowHeight) SetWindowHeight(*fix.windowHeight);
        // With a fixed zoom factor, the layout is left to WindowSizeFix below.
        if (movieDisplayRatio_->currentIndex() == kRatioWindow || viewSizeWindow_->isChecked())
            LayoutViewArea();
    }
    // The ratio is read after the layout so that it uses the view area's new size.
    const double d = PictureRatioNow();
    const TwipRect back = Geometry(viewBack_);
    if (movieDisplayRatio_->currentIndex() == kRatioWindow) {
        // In window-ratio mode the picture fills the view area less the margins, whatever the
        // frame ratio is.
        Place(viewWindow_, {kViewMargin, kViewMargin, back.width - kPictureMarginSum,
                            back.height - kPictureMarginSum});
    } else if (viewSize_ > 0) {
        // A kept zoom factor is applied again only in the normal state. Maximizing has already
        // reset viewSize_ to 0, so that case falls to the fit branch.
        if (IsNormalState()) WindowSizeFix();
    } else {
        // Fit-to-window: FitPicture places a box of ratio d inside the view area.
        Place(viewWindow_, FitPicture(back.width, back.height, d));
    }
    // Every pass ends by giving the media the new destination.
    TellPicture();
}

// Returns 0 outside the normal state, -1 when ComputeZoom finds no size that fits, and otherwise
// the factor. Callers check for -1 to fall back to a smaller factor.
float PlayFileDialog::ApplyZoom(float factor) {
    if (!IsNormalState()) return 0;
    isZooming_ = true;
    ZoomInputs in;
    in.factor = factor;
    in.frameHeight = env_.state->CurrentInfo.FrameHeight;
    in.ratio = PictureRatioNow();
    in.twipsPerPixelX = TwipsPerPixelX();
    in.twipsPerPixelY = TwipsPerPixelY();
    in.frameX = RoundHalfEven(WindowWidth() - ClientWidth());
    in.frameY = RoundHalfEven(WindowHeight() - ClientHeight());
    const QRect inner = viewWindow_->contentsRect();
    // The picture box's border is its outer size minus its contents, in both directions.
    in.borderX = RoundHalfEven(PixelsToTwipsX(this, viewWindow_->width() - inner.width()));
    in.borderY = RoundHalfEven(PixelsToTwipsY(this, viewWindow_->height() - inner.height()));
    // The work area comes from the callback first, then from the screen's available geometry, then
    // from the fallback constants.
    std::optional<QRect> work;
    if (env_.workArea) {
        work = env_.workArea(this);
    } else if (const QScreen* s = screen()) {
        work = s->availableGeometry();
    }
    const int workW = work ? work->width() : kFallbackWorkAreaWidth;
    const int workH = work ? work->height() : kFallbackWorkAreaHeight;
    in.workWidth = RoundHalfEven(workW * TwipsPerPixelX());
    in.workHeight = RoundHalfEven(workH * TwipsPerPixelY());
    const TwipRect control = Geometry(playControl_);
    // The control frame counts only while its menu item is checked. Otherwise the minimum width
    // and the controls height stay as ZoomInputs starts them.
    if (displayPlayControl_->isChecked()) {
        in.minimumWidth = RoundHalfEven(control.width + kPictureMarginSum);
        in.controlsHeight = RoundHalfEven(control.height + kViewMargin);
    }
    const std::optional<ZoomSize> zoom = ComputeZoom(in);
    if (!zoom) {
        // The guard is cleared on this path as well, or the resize rule would stay off for good.
        isZooming_ = false;
        return -1;
    }
    SetWindowWidth(zoom->windowWidth);
    SetWindowHeight(zoom->windowHeight);
    // The picture sits one margin below the top and is centred horizontally in the client area.
    TwipRect picture{0, kViewMargin, zoom->pictureWidth, zoom->pictureHeight};
    picture.left = (ClientWidth() - picture.width) / 2;
    Place(viewWindow_, picture);
    // The view area fills the client area above the control frame's band.
    Place(viewBack_, {0, 0, ClientWidth(), ClientHeight() - in.controlsHeight});
    const TwipRect back = Geometry(viewBack_);
    // The control frame is centred directly under the view area.
    Place(playControl_, {(ClientWidth() - control.width) / 2, back.top + back.height, control.width,
                         control.height});
    TellPicture();
    isZooming_ = false;
    return factor;
}

QAction* PlayFileDialog::ViewSizeItemOf(float factor) const {
    // The comparisons are exact. 0.5, 1, 2 and 3 are exact floats, and any other value maps to the
    // fit-to-window item.
    if (factor == 0.5f) return viewSizeHalf_;
    if (factor == 1) return viewSize1x_;
    if (factor == 2) return viewSize2x_;
    if (factor == 3) return viewSize3x_;
    return viewSizeWindow_;
}

void PlayFileDialog::CheckViewSizeItem(QAction* item) {
    // Only one view-size item is checked at a time.
    for (QAction* a : {viewSizeWindow_, viewSizeHalf_, viewSize1x_, viewSize2x_, viewSize3x_})
        a->setChecked(a == item);
}

// ApplyZoom works only in the normal state, so maximize and minimize are cleared first.
void PlayFileDialog::ViewSizeItemClick(float factor) {
    if (!IsNormalState())
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const float r = ApplyZoom(factor);
    // When the factor does not fit, this recurses with the factor SmallerZoomFactor gives until
    // one fits. When there is no smaller factor (0 or less), it falls back to fit-to-window.
    if (r == -1) {
        const float smaller = SmallerZoomFactor(factor);
        if (smaller > 0)
            ViewSizeItemClick(smaller);
        else
            FitToWindowClick();
        return;
    }
    // Only a factor that fits is checked and kept.
    CheckViewSizeItem(ViewSizeItemOf(factor));
    viewSize_ = r;
}

void PlayFileDialog::FitToWindowClick() {
    viewSize_ = 0;
    CheckViewSizeItem(viewSizeWindow_);
    ResizeRule();
}

void PlayFileDialog::WindowSizeFix() {
    // Applies the kept factor again. For fit-to-window (viewSize_ 0), IsZoomFactor decides, and
    // anything it rejects changes nothing.
    if (IsZoomFactor(viewSize_)) ViewSizeItemClick(viewSize_);
}

void PlayFileDialog::RatioSelected() {
    const bool windowMode = movieDisplayRatio_->currentIndex() == kRatioWindow;
    // Window-ratio mode forces fit-to-window and disables the fixed sizes. The fit-to-window item
    // stays enabled in every mode.
    if (windowMode) {
        viewSize_ = 0;
        CheckViewSizeItem(viewSizeWindow_);
    }
    for (QAction* a : {viewSizeHalf_, viewSize1x_, viewSize2x_, viewSize3x_})
        a->setEnabled(!windowMode);
    viewSizeWindow_->setEnabled(true);
    ResizeRule();
}

void PlayFileDialog::ControlFrameClick(bool nowChecked) {
    // The item's check has already flipped.
    const TwipRect control = Geometry(playControl_);
    // The window grows or shrinks by the control frame's height plus one margin, so the view area
    // keeps its height.
    const double change = control.height + kViewMargin;
    // Visibility is set before the resize so that the resize rule sees the new state.
    playControl_->setVisible(nowChecked);
    if (IsNormalState()) SetWindowHeight(WindowHeight() + (nowChecked ? change : -change));
    // In the normal state, only the zoom factor needs applying again. Otherwise the layout is
    // redone.
    if (!IsNormalState())
        ResizeRule();
    else
        WindowSizeFix();
}

void PlayFileDialog::FullScreenClick() {
    MediaCommands& media = *env_.media;
    // At the last frame the media is rewound to frame 1 so that full screen has something to play.
    if (ReadWholeNumber(media.MediaStatusPosition(kAlias)) == totalFrames_)
        media.MediaSeek(1, kAlias);
    StartPlaying("fullscreen");
    // Brings the media service's own full-screen window above all others, when the callback is
    // set.
    if (env_.makeWindowTopmost) env_.makeWindowTopmost(kFullScreenWindowTitle);
}

}  // namespace tolvane
