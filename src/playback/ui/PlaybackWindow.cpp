#include "playback/ui/PlaybackWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "analysis/ShownFile.h"
#include "media/Player.h"
#include "playback/PlaySettings.h"
#include "settings/SettingsFile.h"
#include "ui/Translations.h"
#include "ui/Twips.h"

namespace tolvane {
namespace {

// Design geometry in twips: outer size 7575 × 5115 at 60,345; a sizable frame and the caption
// take about 120 × 465 of that.
constexpr double kDesignLeft = 60, kDesignTop = 345;
constexpr double kDesignClientWidth = 7575 - 120, kDesignClientHeight = 5115 - 465;
constexpr TwipRect kDesignViewBack{0, 0, 7575, 3715};
constexpr TwipRect kDesignViewWindow{1560, 60, 4384, 3600};
constexpr TwipRect kDesignPlayControl{60, 3735, 7455, 1320};

// The labels of the control frame. The frame labels hold seven digits (a Video-CD of 80 minutes
// has 144,000 frames, a joined stream more) and the time labels seven characters, so the number
// columns are wider than designed, the "/" between them narrower, and the speed bar starts a
// little further right.
struct LabelPlace {
    const char* name;
    const char* text;
    Qt::Alignment align;
    TwipRect place;
};
const LabelPlace kLabels[] = {
    {"Label1", N_("フレーム番号"), Qt::AlignRight, {120, 405, 1095, 255}},
    {"CurrentFrame", "1", Qt::AlignRight, {1215, 405, 825, 255}},
    {"Label4", "/", Qt::AlignHCenter, {2040, 405, 195, 255}},
    {"TotalFrame", "1", Qt::AlignLeft, {2235, 405, 840, 255}},
    {"Label3", N_("時間(秒)"), Qt::AlignRight, {480, 600, 735, 255}},
    {"CurrentTime", "0.00", Qt::AlignRight, {1215, 600, 825, 255}},
    {"Label5", "/", Qt::AlignHCenter, {2040, 600, 195, 255}},
    {"TotalTime", "0.00", Qt::AlignLeft, {2235, 600, 840, 255}},
    {"Label2", N_("速度"), Qt::AlignRight, {3600, 405, 495, 255}},
    {"ValuePlaySpeed", "100", Qt::AlignHCenter, {4200, 405, 375, 255}},
};

// The buttons of the control frame's last row, 960 twips down and 255 high.
struct ButtonPlace {
    const char* name;
    const char* caption;
    double left, width;
    void (PlaybackTransport::*click)();  // nullptr: the window closes
};
const ButtonPlace kButtons[] = {
    {"FilePlayStop", N_("停 止"), 120, 855, &PlaybackTransport::StopClick},
    {"FilePlayStart", N_("再　　生"), 1080, 1335, &PlaybackTransport::PlayClick},
    {"FilePlayPause", N_("一時停止"), 2520, 975, &PlaybackTransport::PauseClick},
    {"SeekBack1Frame", N_("コマ戻"), 3600, 735, &PlaybackTransport::FrameBackClick},
    {"SeekForward1Frame", N_("コマ送"), 4440, 735, &PlaybackTransport::FrameForwardClick},
    {"PlaySpeedNormal", N_("通常速度"), 5280, 975, &PlaybackTransport::PlaySpeedNormalClick},
    {"OKButton", N_("閉じる"), 6360, 975, nullptr},
};

// The program's texts in the chosen language (a number has no entry and stays as it is).
QString Q(const char* s) { return TrQ(s); }

// The native window that the player draws into. It fills the picture box, and the player fills it
// with the picture (keeping no aspect of its own).
class PictureSurface : public QWidget {
  public:
    explicit PictureSurface(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    // Black until the player draws, and wherever it cannot.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

// The picture box: a black frame with a one-pixel border. The surface inside it is a child of the
// window itself, not of the box: a native window inside a widget without one of its own is moved
// by the window system only when its own geometry changes, so a box that moved without changing
// its size would leave the picture where it was. The box therefore places the surface over its
// inside after every move and resize.
class PictureBox : public QFrame {
  public:
    PictureBox(QWidget* parent, QWidget* surface) : QFrame(parent), surface_(surface) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        setPalette(p);
        setAutoFillBackground(true);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        PlaceSurface();
    }
    void moveEvent(QMoveEvent* event) override {
        QFrame::moveEvent(event);
        PlaceSurface();
    }

  private:
    void PlaceSurface() { surface_->setGeometry(contentsRect().translated(pos())); }
    QWidget* surface_;
};

}  // namespace

PlaybackWindow::PlaybackWindow(PlaybackEnvironment env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName("PlayFileDialog");
    setWindowTitle(QStringLiteral(" MPEG PLAY"));
    // Sizable, with a maximize box and no minimize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);
    c_.window = this;
    BuildViewArea();
    BuildLabels();
    BuildBars();
    BuildPopupMenu();
    geometry_ = std::make_unique<PictureGeometry>(env_, c_);
    transport_ = new PlaybackTransport(env_, c_, this);
    BuildButtons();
    ConnectPopupMenu();
    move(TwipsToPixelsX(this, kDesignLeft), TwipsToPixelsY(this, kDesignTop));
    resize(TwipsToPixelsX(this, kDesignClientWidth), TwipsToPixelsY(this, kDesignClientHeight));
}

PlaybackWindow::~PlaybackWindow() = default;

// ---------------------------------------------------------------- controls

void PlaybackWindow::BuildViewArea() {
    c_.viewBack = new QWidget(this);
    c_.viewBack->setObjectName("ViewBackColor");
    QPalette black = c_.viewBack->palette();
    black.setColor(QPalette::Window, Qt::black);
    c_.viewBack->setPalette(black);
    c_.viewBack->setAutoFillBackground(true);
    // A shape: clicks on it are clicks on the window.
    c_.viewBack->setAttribute(Qt::WA_TransparentForMouseEvents);
    PictureGeometry::Place(c_.viewBack, kDesignViewBack);

    c_.surface = new PictureSurface(this);
    c_.surface->setObjectName("ViewWindowSurface");
    c_.viewWindow = new PictureBox(this, c_.surface);
    c_.viewWindow->setObjectName("ViewWindow");
    PictureGeometry::Place(c_.viewWindow, kDesignViewWindow);
    c_.surface->raise();

    c_.playControl = new QFrame(this);
    c_.playControl->setObjectName("PlayControl");
    // Clicks on the control frame stay there: its popup menu belongs to the picture.
    c_.playControl->setAttribute(Qt::WA_NoMousePropagation);
    PictureGeometry::Place(c_.playControl, kDesignPlayControl);

    c_.refreshTimer = new QTimer(this);
    c_.refreshTimer->setObjectName("RefreshTimer");
    c_.refreshTimer->setInterval(200);
}

void PlaybackWindow::BuildLabels() {
    for (const LabelPlace& l : kLabels) {
        auto* label = new QLabel(Q(l.text), c_.playControl);
        label->setObjectName(l.name);
        label->setAlignment(l.align | Qt::AlignVCenter);
        PictureGeometry::Place(label, l.place);
    }
    c_.currentFrame = c_.playControl->findChild<QLabel*>("CurrentFrame");
    c_.totalFrame = c_.playControl->findChild<QLabel*>("TotalFrame");
    c_.currentTime = c_.playControl->findChild<QLabel*>("CurrentTime");
    c_.totalTime = c_.playControl->findChild<QLabel*>("TotalTime");
    c_.valuePlaySpeed = c_.playControl->findChild<QLabel*>("ValuePlaySpeed");
}

void PlaybackWindow::BuildBars() {
    c_.frameScroll = new QScrollBar(Qt::Horizontal, c_.playControl);
    c_.frameScroll->setObjectName("FrameScroll");
    c_.frameScroll->setRange(1, kPositionBarLimit);
    c_.frameScroll->setValue(1);
    c_.frameScroll->setPageStep(30);
    c_.frameScroll->setSingleStep(1);
    // The value changes when a drag ends; while dragging, the thumb's place is the scroll event.
    c_.frameScroll->setTracking(false);
    // Reached by Tab; its keys are the window's (see the event filter).
    c_.frameScroll->setFocusPolicy(Qt::StrongFocus);
    c_.frameScroll->installEventFilter(this);
    PictureGeometry::Place(c_.frameScroll, {120, 180, 7215, 180});

    c_.playSpeed = new QScrollBar(Qt::Horizontal, c_.playControl);
    c_.playSpeed->setObjectName("PlaySpeed");
    c_.playSpeed->setRange(kSpeedBarMinimum, kSpeedBarMaximum);
    c_.playSpeed->setPageStep(5);
    c_.playSpeed->setSingleStep(1);
    c_.playSpeed->setValue(kNormalSpeedPercent);
    c_.playSpeed->setTracking(false);
    c_.playSpeed->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys run the other way round by default; here Right and the wheel turned
    // up make it faster.
    c_.playSpeed->setInvertedControls(false);
    PictureGeometry::Place(c_.playSpeed, {3075, 600, 2340, 180});

    c_.movieDisplayRatio = new QComboBox(c_.playControl);
    c_.movieDisplayRatio->setObjectName("MovieDisplayRatio");
    c_.movieDisplayRatio->setEditable(false);
    c_.movieDisplayRatio->addItems(
        {TrQ("４：３固定"), TrQ("１６：９固定"), TrQ("ウィンドウサイズ"), TrQ("アスペクト比参照")});
    c_.movieDisplayRatio->setToolTip(TrQ("再生時の画面比率を設定します。"));
    PictureGeometry::Place(c_.movieDisplayRatio, {5520, 480, 1815, 300});

    auto* line = new QFrame(c_.playControl);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    PictureGeometry::Place(line, {120, 855 - 15, 7200, 30});
}

void PlaybackWindow::BuildButtons() {
    for (const ButtonPlace& b : kButtons) {
        auto* button = new QPushButton(Q(b.caption), c_.playControl);
        button->setObjectName(b.name);
        PictureGeometry::Place(button, {b.left, 960, b.width, 255});
        if (b.click)
            connect(button, &QPushButton::clicked, transport_, b.click);
        else
            connect(button, &QPushButton::clicked, this, &QWidget::close);
    }
    findChild<QPushButton*>("OKButton")->setToolTip(TrQ("元の画面に戻ります。"));
}

QAction* PlaybackWindow::MenuItem(QMenu* menu, const char* name, const QString& caption,
                                  bool checkable) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    menu->addAction(action);
    return action;
}

void PlaybackWindow::BuildPopupMenu() {
    c_.popup = new QMenu(TrQ("再生コントロール"), this);
    c_.popup->setObjectName("mnuPlayControl");
    MenuItem(c_.popup, "mnuPlay", TrQ("再生"));
    MenuItem(c_.popup, "mnuPause", TrQ("一時停止"));
    MenuItem(c_.popup, "mnuStop", TrQ("停止"));
    c_.popup->addSeparator();
    c_.playRepeat = MenuItem(c_.popup, "mnuPlayRepeat", TrQ("繰返再生"), true);
    BuildSpeedMenu();
    c_.popup->addSeparator();
    BuildViewSizeMenu();
    MenuItem(c_.popup, "mnuViewSizeScreen", TrQ("フルスクリーン表示"));
    c_.displayPlayControl =
        MenuItem(c_.popup, "DisplayPlayControl", TrQ("再生コントロール表示"), true);
    c_.displayPlayControl->setChecked(true);
    // An internal command: re-applies the zoom factor.
    MenuItem(c_.popup, "WindowSizeFix", TrQ("ウィンドウサイズ最適化"))->setVisible(false);
    c_.popup->addSeparator();
    MenuItem(c_.popup, "mnuPlayClose", TrQ("閉じる"));
}

void PlaybackWindow::BuildSpeedMenu() {
    QMenu* speed = c_.popup->addMenu(TrQ("再生速度"));
    speed->setObjectName("mnuPlaySpeed");
    speed->menuAction()->setObjectName("mnuPlaySpeed");
    int i = 0;
    for (const SpeedItem& item : SpeedItems()) {
        // Separators after x 1.00 and after x 0.75.
        if (item.percent == 25 || item.percent == 125) speed->addSeparator();
        c_.speedItems[i++] = MenuItem(speed, item.name, Q(item.caption), true);
    }
}

void PlaybackWindow::BuildViewSizeMenu() {
    QMenu* size = c_.popup->addMenu(TrQ("表示倍率"));
    size->setObjectName("mnuViewSize");
    size->menuAction()->setObjectName("mnuViewSize");
    c_.viewSizeWindow =
        MenuItem(size, "mnuViewSizeWindow", TrQ("ウィンドウサイズに合わせる"), true);
    c_.viewSizeWindow->setChecked(true);
    c_.viewSizeHalf = MenuItem(size, "mnuViewSizeHalf", TrQ("0.5 倍"), true);
    c_.viewSize1x = MenuItem(size, "mnuViewSize1x", TrQ("1.0 倍"), true);
    c_.viewSize2x = MenuItem(size, "mnuViewSize2x", TrQ("2.0 倍"), true);
    c_.viewSize3x = MenuItem(size, "mnuViewSize3x", TrQ("3.0 倍"), true);
}

void PlaybackWindow::ConnectPopupMenu() {
    const auto item = [this](const char* name) { return findChild<QAction*>(name); };
    PlaybackTransport* t = transport_;
    PictureGeometry* g = geometry_.get();
    connect(item("mnuPlay"), &QAction::triggered, t, &PlaybackTransport::PlayClick);
    connect(item("mnuPause"), &QAction::triggered, t, &PlaybackTransport::PauseClick);
    connect(item("mnuStop"), &QAction::triggered, t, &PlaybackTransport::StopClick);
    connect(item("mnuViewSizeScreen"), &QAction::triggered, t, &PlaybackTransport::FullScreenClick);
    connect(item("mnuPlayClose"), &QAction::triggered, this, &QWidget::close);
    connect(c_.viewSizeWindow, &QAction::triggered, this, [g] { g->FitToWindowClick(); });
    for (const auto& [action, factor] :
         {std::pair{c_.viewSizeHalf, 0.5f}, std::pair{c_.viewSize1x, 1.0f},
          std::pair{c_.viewSize2x, 2.0f}, std::pair{c_.viewSize3x, 3.0f}})
        connect(action, &QAction::triggered, this, [g, f = factor] { g->ViewSizeItemClick(f); });
    connect(c_.displayPlayControl, &QAction::triggered, this,
            [g](bool checked) { g->ControlFrameClick(checked); });
    connect(item("WindowSizeFix"), &QAction::triggered, this, [g] { g->WindowSizeFix(); });
    connect(c_.movieDisplayRatio, &QComboBox::activated, this, [g] { g->RatioSelected(); });
}

// ---------------------------------------------------------------- load and unload

// Left, Top, Width and Height from the settings, in this order; each size runs the resize rule.
void PlaybackWindow::RestoreWindowPlace() {
    const SettingsFile& file = *env_.settings;
    // A window's x and y are those of its outer frame.
    move(TwipsToPixelsX(this, ReadPlayWindowValue(file, "Left", PixelsToTwipsX(this, x()))), y());
    move(x(), TwipsToPixelsY(this, ReadPlayWindowValue(file, "Top", PixelsToTwipsY(this, y()))));
    geometry_->SetWindowWidth(ReadPlayWindowValue(file, "Width", geometry_->WindowWidth()));
    geometry_->SetWindowHeight(ReadPlayWindowValue(file, "Height", geometry_->WindowHeight()));
    // A window stored where no screen is any more comes back to its design place.
    if (!QGuiApplication::screenAt(frameGeometry().center()))
        move(TwipsToPixelsX(this, kDesignLeft), TwipsToPixelsY(this, kDesignTop));
}

void PlaybackWindow::Load() {
    const PlaySettings stored = ReadPlaySettings(*env_.settings);
    c_.movieDisplayRatio->setCurrentIndex(stored.movieDisplayRatio);
    geometry_->RatioSelected();
    setWindowTitle(QStringLiteral(" MPEG PLAY    ") +
                   QString::fromStdString(env_.state->CurrentInfo.FilePath));
    geometry_->RestoreViewSize(static_cast<float>(stored.mpegPlaySize));
    c_.playRepeat->setChecked(stored.playRepeat);
    c_.displayPlayControl->setChecked(stored.displayPlayControl);
    c_.playControl->setVisible(stored.displayPlayControl);
    RestoreWindowPlace();
    geometry_->ResizeRule();
    c_.refreshTimer->start();
    geometry_->TellPicture();
    transport_->Load();
    // Space, the arrows and the other keys of the window work from the start.
    c_.frameScroll->setFocus(Qt::OtherFocusReason);
}

void PlaybackWindow::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void PlaybackWindow::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    env_.player->Close();
    std::optional<PlayWindowGeometry> place;
    if (geometry_->IsNormalState()) {
        const QRect frame = frameGeometry();
        place = PlayWindowGeometry{PixelsToTwipsX(this, frame.x()), PixelsToTwipsY(this, frame.y()),
                                   geometry_->WindowWidth(), geometry_->WindowHeight()};
    }
    PlaySettings s;
    s.movieDisplayRatio = c_.movieDisplayRatio->currentIndex();
    s.mpegPlaySize = geometry_->ViewSize();
    s.displayPlayControl = c_.displayPlayControl->isChecked();
    s.playRepeat = c_.playRepeat->isChecked();
    // A settings file that cannot be written is not worth a message when a window closes.
    WritePlaySettings(*env_.settings, s, place);
    c_.refreshTimer->stop();
}

void PlaybackWindow::SetAlwaysOnTop(bool onTop) {
    // Changed on the native window itself: changing the widget's flags would re-create it, and
    // with it the window the picture is drawn into.
    if (QWindow* w = windowHandle()) {
        w->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

// ---------------------------------------------------------------- events

void PlaybackWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (geometry_) geometry_->ResizeRule();
}

void PlaybackWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Maximizing and restoring may reach the window after its new size.
    if (event->type() == QEvent::WindowStateChange && geometry_) geometry_->ResizeRule();
}

void PlaybackWindow::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && transport_->HandleKey(event->key())) return;
    QWidget::keyPressEvent(event);
}

bool PlaybackWindow::eventFilter(QObject* watched, QEvent* event) {
    // The position bar would move by its own steps, which do nothing while the media plays.
    if (watched == c_.frameScroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && transport_->HandleKey(key->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlaybackWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The window's own surface and the picture (whose clicks come up to here); the control frame
    // keeps its clicks.
    if (event->button() == Qt::RightButton) {
        c_.popup->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tolvane
