#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tolvane {
namespace {

QMargins FrameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The frame around a window's inside: its own once the window system has framed it, otherwise
// the frame of `model` (the owner), otherwise none.
QMargins FrameMargins(const QWidget* window, const QWidget* model) {
    if (const QMargins own = FrameOf(window); !own.isNull()) return own;
    return model && model->isVisible() ? FrameOf(model) : QMargins();
}

// The window's final size: a window sized by its layout gets that size first.
QSize SettledSize(QWidget* window) {
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    return window->size();
}

class CentreOnShow : public QObject {
  public:
    explicit CentreOnShow(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window shown again after being minimised keeps its place.
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous())
            CentreOnOwner(window_, window_->parentWidget());
        return false;
    }

  private:
    QWidget* window_;
};

}  // namespace

QRect AvailableArea(const QWidget* reference) {
    QScreen* screen = reference ? reference->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect MovedInside(const QRect& frame, const QRect& area) {
    if (area.isEmpty()) return frame;
    QRect r = frame;
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() - r.width() + 1)));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() - r.height() + 1)));
    return r;
}

QRect CentredInside(const QSize& frameSize, const QRect& ownerFrame, const QRect& area) {
    QRect r(QPoint(0, 0), frameSize);
    r.moveCenter(ownerFrame.isValid() ? ownerFrame.center() : area.center());
    return MovedInside(r, area);
}

void CentreOnOwner(QWidget* window, const QWidget* owner) {
    const QWidget* ownerWindow = owner ? owner->window() : nullptr;
    const bool framed = !FrameOf(window).isNull();
    const QMargins margins = FrameMargins(window, ownerWindow);
    const QSize frameSize = SettledSize(window).grownBy(margins);
    const QRect ownerFrame = ownerWindow ? ownerWindow->frameGeometry() : QRect();
    const QRect area = AvailableArea(ownerWindow ? ownerWindow : window);
    QPoint at = CentredInside(frameSize, ownerFrame, area).topLeft();
    // A top-level window's position is that of its frame, except for a window that the window
    // system is about to show: it is placed by its inside, and the frame is put around it.
    if (window->testAttribute(Qt::WA_WState_Created) && !framed)
        at += QPoint(margins.left(), margins.top());
    window->move(at);
}

void CentreOnOwnerWhenShown(QWidget* window) { new CentreOnShow(window); }

void KeepInsideAvailableArea(QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inside = MovedInside(frame, AvailableArea(window));
    if (inside != frame) window->move(inside.topLeft());
}

}  // namespace tolvane
