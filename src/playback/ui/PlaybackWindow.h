// The playback window: the picture of the open media on a black view area, the control frame with
// the position and speed bars and the transport buttons, and the popup menu with repeat, speed,
// view size, full screen and the control frame's visibility. The window makes its controls, loads
// and stores its settings and passes its events on; its transport (PlaybackTransport) and its
// picture geometry (PictureGeometry) do the rest.
#pragma once

#include <QWidget>
#include <memory>

#include "playback/ui/PictureGeometry.h"
#include "playback/ui/PlaybackControls.h"
#include "playback/ui/PlaybackTransport.h"

namespace tolvane {

class PlaybackWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PlaybackWindow(PlaybackEnvironment env, QWidget* parent = nullptr);
    ~PlaybackWindow() override;

    // The load steps: the stored settings, the picture window, the length, and playback.
    void Load();
    // The closing steps: the media closed, the settings written, the timer stopped. Runs once,
    // when the window closes.
    void Unload();

    // The z-order: on top of all other windows, or not (neither moved nor sized).
    void SetAlwaysOnTop(bool onTop);

    PlaybackTransport& Transport() { return *transport_; }
    PictureGeometry& Picture() { return *geometry_; }
    QMenu* PopupMenu() const { return c_.popup; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildViewArea();
    void BuildLabels();
    void BuildBars();
    void BuildButtons();
    void BuildPopupMenu();
    void BuildSpeedMenu();
    void BuildViewSizeMenu();
    void ConnectPopupMenu();
    void RestoreWindowPlace();
    QAction* MenuItem(QMenu* menu, const char* name, const QString& caption,
                      bool checkable = false);

    PlaybackEnvironment env_;
    PlaybackControls c_;
    PlaybackTransport* transport_ = nullptr;
    std::unique_ptr<PictureGeometry> geometry_;
    bool unloaded_ = false;
};

}  // namespace tolvane
