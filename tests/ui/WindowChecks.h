// How a window looks to its user, checked by geometry and font metrics: every control inside its
// window, every text within its control, the window inside the screen's available area. Each
// check returns one line per fault, naming the control by its objectName (or its class and text).
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tolvane::test {

// Visible controls that reach beyond their parent (and so are cut off by it).
std::vector<std::string> ControlsOutside(const QWidget* window);
// Texts wider (or taller) than the room their control gives them: labels, text boxes, buttons,
// check boxes and option buttons, frame captions, every item of every drop-down list, and the
// menu bar's items.
std::vector<std::string> TextsCutOff(const QWidget* window);
// The window's frame outside the available area of its screen.
std::vector<std::string> OutsideScreen(const QWidget* window);

}  // namespace tolvane::test
