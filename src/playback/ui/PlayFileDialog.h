// The playback window: the picture of the media open under the alias "mpeg" on a black view area,
// the control frame with the position and speed bars and the transport buttons, and the popup
// menu with repeat, speed, view size, full screen and the control frame's visibility.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "playback/PictureLayout.h"
#include "playback/Transport.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;
class QTimer;

namespace tolvane {

class Interaction;
class MediaCommands;
class SettingsFile;
struct ShownFile;

// What the playback window uses of the rest of the program and of the desktop.
struct PlaybackEnvironment {
    MediaCommands* media = nullptr;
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
    // Ends the media service's full-screen picture; false when none is shown.
    std::function<bool()> endFullScreen;
};

// The title of the media service's own full-screen window.
inline constexpr const char* kFullScreenWindowTitle = "ActiveMovie Window";

class PlayFileDialog : public QWidget {
    Q_OBJECT
  public:
    explicit PlayFileDialog(PlaybackEnvironment env, QWidget* parent = nullptr);
    ~PlayFileDialog() override;

    // The load steps: the stored settings, the picture window, the length, and playback.
    void Load();
    // The closing steps: the media alias closed, the settings written, the timer stopped. Runs
    // once, when the window closes.
    void Unload();

    // The z-order: on top of all other windows, or not (neither moved nor sized).
    void SetAlwaysOnTop(bool onTop);

    bool IsPlaying() const { return isPlaying_; }
    std::int32_t TotalFrames() const { return totalFrames_; }
    double FrameScale() const { return frameScale_; }
    float ViewSize() const { return viewSize_; }
    QMenu* PopupMenu() const { return popup_; }

    // Transport.
    void UpdatePositionLabels();
    void RefreshPosition();
    void PlayClick();
    void PauseClick();
    void StopClick();
    void RepeatClick(bool checked);
    void FrameBackClick();
    void FrameForwardClick();
    void SpeedItemClick(const SpeedItem& item);
    void PlaySpeedNormalClick();

    // Picture size and layout.
    void ResizeRule();
    void LayoutViewArea();
    float ApplyZoom(float factor);
    void ViewSizeItemClick(float factor);
    void FitToWindowClick();
    void WindowSizeFix();
    void RatioSelected();
    void ControlFrameClick(bool nowChecked);
    void FullScreenClick();

    // Keys: Space plays or pauses; Left and Right step a frame back and forward (pausing first);
    // Home and End go to the first and the last frame, Page Up and Page Down a tenth of the
    // media back and forward; Esc ends the full-screen picture, or else closes the window. The
    // position bar takes these keys as the window does; the speed bar and the ratio list keep
    // their arrows, and a focused button its Space.
    bool HandleKey(int key);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildPopupMenu();
    QAction* MenuItem(QMenu* menu, const char* name, const QString& caption,
                      bool checkable = false);

    void PositionBarChanged(int value);
    void PositionBarScrolled(int value);
    void SpeedBarChanged(int value);
    void CheckSpeedItemOf(int percent);
    void CheckViewSizeItem(QAction* item);
    QAction* ViewSizeItemOf(float factor) const;
    void StartPlaying(const char* extraFlag = nullptr);
    // Moves to a frame as a drag of the position bar does: playing goes on from there.
    void GoToFrame(std::int32_t frame);
    void TellPicture();

    // Geometry in twips. "Window" sizes are outer sizes (frame included), "client" sizes inner.
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    QMargins FrameMargins() const;
    double WindowWidth() const;
    double WindowHeight() const;
    double ClientWidth() const;
    double ClientHeight() const;
    void SetWindowWidth(double twips);
    void SetWindowHeight(double twips);
    void AfterSizeChange(const QSize& before);
    bool IsNormalState() const;
    TwipRect Geometry(const QWidget* w) const;
    void Place(QWidget* w, const TwipRect& r);
    double PictureRatioNow() const;

    PlaybackEnvironment env_;

    // Window state.
    bool isPlaying_ = false;
    std::int32_t totalFrames_ = 0;
    double frameScale_ = 1;
    float viewSize_ = 0;
    bool isZooming_ = false;
    bool unloaded_ = false;

    QWidget* viewBack_ = nullptr;   // ViewBackColor
    QFrame* viewWindow_ = nullptr;  // ViewWindow, with the native surface the picture goes into
    QWidget* surface_ = nullptr;
    QFrame* playControl_ = nullptr;
    QScrollBar* frameScroll_ = nullptr;
    QLabel* currentFrame_ = nullptr;
    QLabel* totalFrame_ = nullptr;
    QLabel* currentTime_ = nullptr;
    QLabel* totalTime_ = nullptr;
    QLabel* valuePlaySpeed_ = nullptr;
    QScrollBar* playSpeed_ = nullptr;
    QComboBox* movieDisplayRatio_ = nullptr;
    QTimer* refreshTimer_ = nullptr;

    QMenu* popup_ = nullptr;
    QAction* playRepeat_ = nullptr;
    QAction* speedItems_[8] = {};
    QAction* viewSizeWindow_ = nullptr;
    QAction* viewSizeHalf_ = nullptr;
    QAction* viewSize1x_ = nullptr;
    QAction* viewSize2x_ = nullptr;
    QAction* viewSize3x_ = nullptr;
    QAction* displayPlayControl_ = nullptr;
};

}  // namespace tolvane
