// The main window's controls, made and placed as the window shows them (places and sizes in
// twips): the menus, the file row, the video, audio and comment frames and the button row. The
// layout only makes the controls and names them; MainForm connects them and drives them.
#pragma once

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QWidget;

namespace tolvane {

struct MainFormControls {
    QLineEdit* fileName = nullptr;
    // The four number boxes and the five lists, indexed by NumberField and CodeList.
    QLineEdit* numberBoxes[4] = {};
    QComboBox* lists[5] = {};
    QLabel* numberOfFrames = nullptr;
    QLabel* numberOfTimes = nullptr;
    QLabel* videoPackSize = nullptr;
    QLabel* muxRate = nullptr;
    QLabel* audioPackSize = nullptr;
    QLineEdit* videoBitRateCalc = nullptr;
    QPlainTextEdit* comment = nullptr;
    // The controls that take dropped files (besides the window itself).
    std::vector<QWidget*> dropTargets;
};

// Makes the menu bar's menus and actions (each action a direct child of `window`, named as the
// design names it) and the client area's controls, and fixes the window's size.
MainFormControls BuildMainFormLayout(QMainWindow& window);

}  // namespace tolvane
