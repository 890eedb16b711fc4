// What the playback window's parts share: the rest of the program as the window sees it, and the
// window's controls, which the window makes and its transport and picture geometry work.
#pragma once

#include <QRect>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;
class QTimer;
class QWidget;

namespace tolvane {

class Player;
class SettingsFile;
struct ShownFile;

// What the playback window uses of the rest of the program and of the desktop.
struct PlaybackEnvironment {
    Player* player = nullptr;  // the media of the shown file, opened by the window's host
    const SettingsFile* settings = nullptr;
    const ShownFile* state = nullptr;  // CurrentInfo: the path and the frame size
    // The main window's aspect-ratio text ("1.0950"); "" when its list has no selection.
    std::function<std::string()> aspectRatioText;
    // The desktop work area in pixels; nothing when it cannot be read. When empty the window asks
    // its screen.
    std::function<std::optional<QRect>(const QWidget* window)> workArea;
    // Finds a top-level window by its title and puts it on top of all others; false when there is
    // none.
    std::function<bool(const std::string& title)> makeWindowTopmost;
};

// The controls by their names in the window (objectNames in comments where they differ).
struct PlaybackControls {
    QWidget* window = nullptr;
    QWidget* viewBack = nullptr;    // ViewBackColor
    QFrame* viewWindow = nullptr;   // ViewWindow: the picture box
    QWidget* surface = nullptr;     // ViewWindowSurface: the native window the picture fills
    QFrame* playControl = nullptr;  // PlayControl: the control frame
    QScrollBar* frameScroll = nullptr;
    QLabel* currentFrame = nullptr;
    QLabel* totalFrame = nullptr;
    QLabel* currentTime = nullptr;
    QLabel* totalTime = nullptr;
    QLabel* valuePlaySpeed = nullptr;
    QScrollBar* playSpeed = nullptr;
    QComboBox* movieDisplayRatio = nullptr;
    QTimer* refreshTimer = nullptr;

    QMenu* popup = nullptr;  // mnuPlayControl
    QAction* playRepeat = nullptr;
    std::array<QAction*, 8> speedItems{};  // in the order of SpeedItems()
    QAction* viewSizeWindow = nullptr;
    QAction* viewSizeHalf = nullptr;
    QAction* viewSize1x = nullptr;
    QAction* viewSize2x = nullptr;
    QAction* viewSize3x = nullptr;
    QAction* displayPlayControl = nullptr;
};

}  // namespace tolvane
