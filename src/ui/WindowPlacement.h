// Where windows open: centred on the window that owns them, and always inside the available area
// of the screen (the screen without its panels), frame and caption included.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tolvane {

// The available area of the screen that shows `reference` (the primary screen without one).
QRect AvailableArea(const QWidget* reference);

// `frame` moved the least distance that puts it inside `area`. A frame larger than the area
// keeps its top left corner in the area's top left corner, so the caption stays reachable.
QRect MovedInside(const QRect& frame, const QRect& area);

// The outer frame of size `frameSize` centred on `ownerFrame` and then moved inside `area`.
QRect CentredInside(const QSize& frameSize, const QRect& ownerFrame, const QRect& area);

// Places the top-level `window` centred on `owner` (on the screen's area without an owner), kept
// inside the available area of the owner's screen. A window not yet shown has no frame of its
// own yet; it is given the frame of its owner.
void CentreOnOwner(QWidget* window, const QWidget* owner);

// Every time `window` is shown, it is centred on its parent widget as CentreOnOwner does. Call
// it once, in the window's constructor.
void CentreOnOwnerWhenShown(QWidget* window);

// Moves a top-level window whose position came from elsewhere (the settings file) the least
// distance that keeps it inside the available area of its screen.
void KeepInsideAvailableArea(QWidget* window);

}  // namespace tolvane
