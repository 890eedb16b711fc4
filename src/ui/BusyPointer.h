// The busy (hourglass) pointer for the length of a scope, restored on every way out.
#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace tolvane {

// Over every window of the program.
class BusyPointer {
  public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Over one window only: the windows that a command opens while it runs (a file dialog, a small
// modal window waiting for the user) keep their own pointer. Restore() ends it early.
class BusyPointerOver {
  public:
    explicit BusyPointerOver(QWidget* window) : window_(window) {
        if (!window_) return;
        hadOwnCursor_ = window_->testAttribute(Qt::WA_SetCursor);
        if (hadOwnCursor_) previous_ = window_->cursor();
        window_->setCursor(Qt::WaitCursor);
    }
    ~BusyPointerOver() { Restore(); }
    BusyPointerOver(const BusyPointerOver&) = delete;
    BusyPointerOver& operator=(const BusyPointerOver&) = delete;

    void Restore() {
        if (!window_) return;
        if (hadOwnCursor_) {
            window_->setCursor(previous_);
        } else {
            window_->unsetCursor();
        }
        window_ = nullptr;
    }

  private:
    QPointer<QWidget> window_;
    bool hadOwnCursor_ = false;
    QCursor previous_;
};

}  // namespace tolvane
