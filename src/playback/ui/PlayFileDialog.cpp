#include "playback/ui/PlayFileDialog.h"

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
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <limits>

#include "analysis/ShownFile.h"
#include "common/Numbers.h"
#include "media/MediaCommands.h"
#include "playback/PlaySettings.h"
#include "playback/PlaybackOpen.h"
#include "settings/SettingsFile.h"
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

const char* const kAlias = kPlaybackAlias;

QString Q(const char* s) { return QString::fromUtf8(s); }

// The native window that the media service draws into. It fills the picture box, and the media
// service fills it with the picture (keeping no aspect of its own).
class PictureSurface : public QWidget {
  public:
    explicit PictureSurface(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    // Black until the media service draws, and wherever it cannot.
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

PlayFileDialog::PlayFileDialog(PlaybackEnvironment env, QWidget* parent)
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
    BuildControls();
    BuildPopupMenu();
    move(TwipsToPixelsX(this, kDesignLeft), TwipsToPixelsY(this, kDesignTop));
    resize(TwipsToPixelsX(this, kDesignClientWidth), TwipsToPixelsY(this, kDesignClientHeight));
}

PlayFileDialog::~PlayFileDialog() = default;

// ---------------------------------------------------------------- controls

void PlayFileDialog::BuildControls() {
    viewBack_ = new QWidget(this);
    viewBack_->setObjectName("ViewBackColor");
    QPalette black = viewBack_->palette();
    black.setColor(QPalette::Window, Qt::black);
    viewBack_->setPalette(black);
    viewBack_->setAutoFillBackground(true);
    // A shape: clicks on it are clicks on the window.
    viewBack_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Place(viewBack_, kDesignViewBack);

    surface_ = new PictureSurface(this);
    surface_->setObjectName("ViewWindowSurface");
    viewWindow_ = new PictureBox(this, surface_);
    viewWindow_->setObjectName("ViewWindow");
    Place(viewWindow_, kDesignViewWindow);
    surface_->raise();

    playControl_ = new QFrame(this);
    playControl_->setObjectName("PlayControl");
    // Clicks on the control frame stay there: its popup menu belongs to the picture.
    playControl_->setAttribute(Qt::WA_NoMousePropagation);
    Place(playControl_, kDesignPlayControl);

    auto place = [this](QWidget* w, double left, double top, double width, double height) {
        Place(w, {left, top, width, height});
    };
    auto label = [&](const char* name, const QString& text, Qt::Alignment align, double left,
                     double top, double width) {
        auto* l = new QLabel(text, playControl_);
        l->setObjectName(name);
        l->setAlignment(align | Qt::AlignVCenter);
        place(l, left, top, width, 255);
        return l;
    };

    frameScroll_ = new QScrollBar(Qt::Horizontal, playControl_);
    frameScroll_->setObjectName("FrameScroll");
    frameScroll_->setRange(1, kPositionBarLimit);
    frameScroll_->setValue(1);
    frameScroll_->setPageStep(30);
    frameScroll_->setSingleStep(1);
    // The value changes when a drag ends; while dragging, the thumb's place is the scroll event.
    frameScroll_->setTracking(false);
    // Reached by Tab; its keys are the window's (see HandleKey).
    frameScroll_->setFocusPolicy(Qt::StrongFocus);
    frameScroll_->installEventFilter(this);
    place(frameScroll_, 120, 180, 7215, 180);
    connect(frameScroll_, &QScrollBar::valueChanged, this, &PlayFileDialog::PositionBarChanged);
    connect(frameScroll_, &QScrollBar::sliderMoved, this, &PlayFileDialog::PositionBarScrolled);

    // The frame labels hold seven digits (a Video-CD of 80 minutes has 144,000 frames, a joined
    // stream more) and the time labels seven characters, so the number columns are wider than
    // designed, the "/" between them narrower, and the speed bar starts a little further right.
    label("Label1", QStringLiteral("フレーム番号"), Qt::AlignRight, 120, 405, 1095);
    currentFrame_ = label("CurrentFrame", QStringLiteral("1"), Qt::AlignRight, 1215, 405, 825);
    label("Label4", QStringLiteral("/"), Qt::AlignHCenter, 2040, 405, 195);
    totalFrame_ = label("TotalFrame", QStringLiteral("1"), Qt::AlignLeft, 2235, 405, 840);
    label("Label3", QStringLiteral("時間(秒)"), Qt::AlignRight, 480, 600, 735);
    currentTime_ = label("CurrentTime", QStringLiteral("0.00"), Qt::AlignRight, 1215, 600, 825);
    label("Label5", QStringLiteral("/"), Qt::AlignHCenter, 2040, 600, 195);
    totalTime_ = label("TotalTime", QStringLiteral("0.00"), Qt::AlignLeft, 2235, 600, 840);
    label("Label2", QStringLiteral("速度"), Qt::AlignRight, 3600, 405, 495);
    valuePlaySpeed_ =
        label("ValuePlaySpeed", QStringLiteral("100"), Qt::AlignHCenter, 4200, 405, 375);

    playSpeed_ = new QScrollBar(Qt::Horizontal, playControl_);
    playSpeed_->setObjectName("PlaySpeed");
    playSpeed_->setRange(kSpeedBarMinimum, kSpeedBarMaximum);
    playSpeed_->setPageStep(5);
    playSpeed_->setSingleStep(1);
    playSpeed_->setValue(kNormalSpeedPercent);
    playSpeed_->setTracking(false);
    playSpeed_->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys run the other way round by default; here Right and the wheel turned
    // up make it faster.
    playSpeed_->setInvertedControls(false);
    place(playSpeed_, 3075, 600, 2340, 180);
    connect(playSpeed_, &QScrollBar::valueChanged, this, &PlayFileDialog::SpeedBarChanged);

    movieDisplayRatio_ = new QComboBox(playControl_);
    movieDisplayRatio_->setObjectName("MovieDisplayRatio");
    movieDisplayRatio_->setEditable(false);
    movieDisplayRatio_->addItems({QStringLiteral("４：３固定"), QStringLiteral("１６：９固定"),
                                  QStringLiteral("ウィンドウサイズ"),
                                  QStringLiteral("アスペクト比参照")});
    movieDisplayRatio_->setToolTip(QStringLiteral("再生時の画面比率を設定します。"));
    place(movieDisplayRatio_, 5520, 480, 1815, 300);
    connect(movieDisplayRatio_, &QComboBox::activated, this, &PlayFileDialog::RatioSelected);

    auto* line = new QFrame(playControl_);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(line, 120, 855 - 15, 7200, 30);

    struct Button {
        const char* name;
        QString caption;
        double left, width;
        void (PlayFileDialog::*click)();
    };
    const Button buttons[] = {
        {"FilePlayStop", QStringLiteral("停 止"), 120, 855, &PlayFileDialog::StopClick},
        {"FilePlayStart", QStringLiteral("再　　生"), 1080, 1335, &PlayFileDialog::PlayClick},
        {"FilePlayPause", QStringLiteral("一時停止"), 2520, 975, &PlayFileDialog::PauseClick},
        {"SeekBack1Frame", QStringLiteral("コマ戻"), 3600, 735, &PlayFileDialog::FrameBackClick},
        {"SeekForward1Frame", QStringLiteral("コマ送"), 4440, 735,
         &PlayFileDialog::FrameForwardClick},
        {"PlaySpeedNormal", QStringLiteral("通常速度"), 5280, 975,
         &PlayFileDialog::PlaySpeedNormalClick},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.caption, playControl_);
        button->setObjectName(b.name);
        place(button, b.left, 960, b.width, 255);
        connect(button, &QPushButton::clicked, this, b.click);
    }
    auto* ok = new QPushButton(QStringLiteral("閉じる"), playControl_);
    ok->setObjectName("OKButton");
    ok->setToolTip(QStringLiteral("元の画面に戻ります。"));
    place(ok, 6360, 960, 975, 255);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName("RefreshTimer");
    refreshTimer_->setInterval(200);
    connect(refreshTimer_, &QTimer::timeout, this, &PlayFileDialog::RefreshPosition);
}

QAction* PlayFileDialog::MenuItem(QMenu* menu, const char* name, const QString& caption,
                                  bool checkable) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    menu->addAction(action);
    return action;
}

void PlayFileDialog::BuildPopupMenu() {
    popup_ = new QMenu(QStringLiteral("再生コントロール"), this);
    popup_->setObjectName("mnuPlayControl");
    connect(MenuItem(popup_, "mnuPlay", QStringLiteral("再生")), &QAction::triggered, this,
            &PlayFileDialog::PlayClick);
    connect(MenuItem(popup_, "mnuPause", QStringLiteral("一時停止")), &QAction::triggered, this,
            &PlayFileDialog::PauseClick);
    connect(MenuItem(popup_, "mnuStop", QStringLiteral("停止")), &QAction::triggered, this,
            &PlayFileDialog::StopClick);
    popup_->addSeparator();
    playRepeat_ = MenuItem(popup_, "mnuPlayRepeat", QStringLiteral("繰返再生"), true);
    connect(playRepeat_, &QAction::triggered, this, &PlayFileDialog::RepeatClick);

    QMenu* speed = popup_->addMenu(QStringLiteral("再生速度"));
    speed->setObjectName("mnuPlaySpeed");
    speed->menuAction()->setObjectName("mnuPlaySpeed");
    int i = 0;
    for (const SpeedItem& item : SpeedItems()) {
        // Separators after x 1.00 and after x 0.75.
        if (item.percent == 25 || item.percent == 125) speed->addSeparator();
        QAction* a = MenuItem(speed, item.name, Q(item.caption), true);
        connect(a, &QAction::triggered, this, [this, &item] { SpeedItemClick(item); });
        speedItems_[i++] = a;
    }

    popup_->addSeparator();
    QMenu* size = popup_->addMenu(QStringLiteral("表示倍率"));
    size->setObjectName("mnuViewSize");
    size->menuAction()->setObjectName("mnuViewSize");
    viewSizeWindow_ =
        MenuItem(size, "mnuViewSizeWindow", QStringLiteral("ウィンドウサイズに合わせる"), true);
    viewSizeWindow_->setChecked(true);
    connect(viewSizeWindow_, &QAction::triggered, this, &PlayFileDialog::FitToWindowClick);
    viewSizeHalf_ = MenuItem(size, "mnuViewSizeHalf", QStringLiteral("0.5 倍"), true);
    viewSize1x_ = MenuItem(size, "mnuViewSize1x", QStringLiteral("1.0 倍"), true);
    viewSize2x_ = MenuItem(size, "mnuViewSize2x", QStringLiteral("2.0 倍"), true);
    viewSize3x_ = MenuItem(size, "mnuViewSize3x", QStringLiteral("3.0 倍"), true);
    for (const auto& [item, factor] : {std::pair{viewSizeHalf_, 0.5f}, std::pair{viewSize1x_, 1.0f},
                                       std::pair{viewSize2x_, 2.0f}, std::pair{viewSize3x_, 3.0f}})
        connect(item, &QAction::triggered, this, [this, f = factor] { ViewSizeItemClick(f); });

    connect(MenuItem(popup_, "mnuViewSizeScreen", QStringLiteral("フルスクリーン表示")),
            &QAction::triggered, this, &PlayFileDialog::FullScreenClick);
    displayPlayControl_ =
        MenuItem(popup_, "DisplayPlayControl", QStringLiteral("再生コントロール表示"), true);
    displayPlayControl_->setChecked(true);
    connect(displayPlayControl_, &QAction::triggered, this, &PlayFileDialog::ControlFrameClick);
    // An internal command: re-applies the zoom factor.
    QAction* fix = MenuItem(popup_, "WindowSizeFix", QStringLiteral("ウィンドウサイズ最適化"));
    fix->setVisible(false);
    connect(fix, &QAction::triggered, this, &PlayFileDialog::WindowSizeFix);
    popup_->addSeparator();
    connect(MenuItem(popup_, "mnuPlayClose", QStringLiteral("閉じる")), &QAction::triggered, this,
            &QWidget::close);
}

// ---------------------------------------------------------------- load and unload

void PlayFileDialog::Load() {
    MediaCommands& media = *env_.media;
    const PlaySettings stored = ReadPlaySettings(*env_.settings);

    movieDisplayRatio_->setCurrentIndex(stored.movieDisplayRatio);
    RatioSelected();
    viewSize_ = static_cast<float>(stored.mpegPlaySize);
    setWindowTitle(QStringLiteral(" MPEG PLAY    ") +
                   QString::fromStdString(env_.state->CurrentInfo.FilePath));
    CheckViewSizeItem(ViewSizeItemOf(viewSize_));
    playRepeat_->setChecked(stored.playRepeat);
    displayPlayControl_->setChecked(stored.displayPlayControl);
    playControl_->setVisible(stored.displayPlayControl);

    const SettingsFile& file = *env_.settings;
    // A window's x and y are those of its outer frame.
    move(TwipsToPixelsX(this, ReadPlayWindowValue(file, "Left", PixelsToTwipsX(this, x()))), y());
    move(x(), TwipsToPixelsY(this, ReadPlayWindowValue(file, "Top", PixelsToTwipsY(this, y()))));
    SetWindowWidth(ReadPlayWindowValue(file, "Width", WindowWidth()));
    SetWindowHeight(ReadPlayWindowValue(file, "Height", WindowHeight()));
    // A window stored where no screen is any more comes back to its design place.
    if (!QGuiApplication::screenAt(frameGeometry().center()))
        move(TwipsToPixelsX(this, kDesignLeft), TwipsToPixelsY(this, kDesignTop));
    ResizeRule();
    refreshTimer_->start();
    TellPicture();

    media.MediaSeek(1, kAlias);
    currentFrame_->setText(QString::fromStdString(media.MediaStatusPosition(kAlias)));
    media.MediaSetTimeFormat("milliseconds", kAlias);
    totalTime_->setText(QString::fromStdString(TotalTimeText(media.MediaStatusLength(kAlias))));
    media.MediaSetTimeFormat("frames", kAlias);
    const std::string total = media.MediaStatusLength(kAlias);
    totalFrame_->setText(QString::fromStdString(total));
    const double totalNumber = ReadLeadingNumber(total);
    frameScale_ = FrameScaleFor(totalNumber);
    frameScroll_->setValue(1);
    frameScroll_->setMinimum(1);
    // A media without frames has a bar of the one value 1 (a maximum below the minimum would
    // move the minimum).
    frameScroll_->setMaximum(std::max(1, PositionBarMaximum(totalNumber, frameScale_)));
    totalFrames_ = ReadWholeNumber(total);
    isPlaying_ = true;
    media.MediaSetSpeed(SpeedOfBarValue(kNormalSpeedPercent), kAlias);
    {
        const QSignalBlocker quiet(playSpeed_);
        playSpeed_->setValue(kNormalSpeedPercent);
    }
    valuePlaySpeed_->setText(QString::number(kNormalSpeedPercent));
    CheckSpeedItemOf(0);
    StartPlaying();
    // Space, the arrows and the other keys of the window work from the start.
    frameScroll_->setFocus(Qt::OtherFocusReason);
}

void PlayFileDialog::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void PlayFileDialog::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    env_.media->MediaClose(kAlias);
    std::optional<PlayWindowGeometry> geometry;
    if (IsNormalState()) {
        const QRect frame = frameGeometry();
        geometry =
            PlayWindowGeometry{PixelsToTwipsX(this, frame.x()), PixelsToTwipsY(this, frame.y()),
                               WindowWidth(), WindowHeight()};
    }
    PlaySettings s;
    s.movieDisplayRatio = movieDisplayRatio_->currentIndex();
    s.mpegPlaySize = viewSize_;
    s.displayPlayControl = displayPlayControl_->isChecked();
    s.playRepeat = playRepeat_->isChecked();
    // A settings file that cannot be written is not worth a message when a window closes.
    WritePlaySettings(*env_.settings, s, geometry);
    refreshTimer_->stop();
}

void PlayFileDialog::SetAlwaysOnTop(bool onTop) {
    // Changed on the native window itself: changing the widget's flags would re-create it, and
    // with it the window the picture is drawn into.
    if (QWindow* w = windowHandle()) {
        w->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

// ---------------------------------------------------------------- transport

void PlayFileDialog::UpdatePositionLabels() {
    currentFrame_->setText(QString::fromStdString(env_.media->MediaStatusPosition(kAlias)));
    currentTime_->setText(QString::fromStdString(
        CurrentTimeText(currentFrame_->text().toStdString(), totalFrame_->text().toStdString(),
                        totalTime_->text().toStdString())));
}

void PlayFileDialog::RefreshPosition() {
    UpdatePositionLabels();
    const std::int32_t f = ReadWholeNumber(currentFrame_->text().toStdString());
    // A reading outside the bar's range shows as its nearest end.
    frameScroll_->setValue(BarValueOfFrame(f, frameScale_));
}

void PlayFileDialog::StartPlaying(const char* extraFlag) {
    std::string alias = playRepeat_->isChecked() ? "mpeg repeat" : "mpeg";
    if (extraFlag) alias += std::string(" ") + extraFlag;
    env_.media->MediaPlay(alias, "", "");
}

void PlayFileDialog::PlayClick() {
    MediaCommands& media = *env_.media;
    if (ReadWholeNumber(media.MediaStatusPosition(kAlias)) == totalFrames_)
        media.MediaSeek(1, kAlias);
    isPlaying_ = true;
    refreshTimer_->start();
    StartPlaying();
}

void PlayFileDialog::PauseClick() {
    refreshTimer_->stop();
    env_.media->MediaPause(kAlias);
    isPlaying_ = false;
    RefreshPosition();
}

void PlayFileDialog::StopClick() {
    refreshTimer_->stop();
    isPlaying_ = false;
    env_.media->MediaSeek(1, kAlias);
    RefreshPosition();
    currentFrame_->setText(QStringLiteral("1"));
}

void PlayFileDialog::RepeatClick(bool) {
    // The item's check has already flipped; playing starts or goes on from where the media is.
    StartPlaying();
}

void PlayFileDialog::FrameBackClick() {
    if (!isPlaying_) {
        const std::int32_t p = ReadWholeNumber(env_.media->MediaStatusPosition(kAlias));
        if (p == 1) return;
        env_.media->MediaSeek(p - 1, kAlias);
    }
    RefreshPosition();
}

void PlayFileDialog::FrameForwardClick() {
    if (!isPlaying_) {
        const std::int32_t p = ReadWholeNumber(env_.media->MediaStatusPosition(kAlias));
        // Past the end the media service refuses the seek.
        if (p < std::numeric_limits<std::int32_t>::max()) env_.media->MediaSeek(p + 1, kAlias);
    }
    RefreshPosition();
}

void PlayFileDialog::PositionBarChanged(int value) {
    if (isPlaying_) return;
    env_.media->MediaSeek(FrameOfBarValue(value, frameScale_), kAlias);
    UpdatePositionLabels();
}

void PlayFileDialog::PositionBarScrolled(int value) {
    MediaCommands& media = *env_.media;
    if (isPlaying_) {
        refreshTimer_->stop();
        media.MediaSeek(FrameOfBarValue(value, frameScale_), kAlias);
        refreshTimer_->start();
        StartPlaying();
        return;
    }
    media.MediaSeek(FrameOfBarValue(value, frameScale_), kAlias);
    UpdatePositionLabels();
}

void PlayFileDialog::SpeedBarChanged(int value) {
    if (env_.media->MediaSetSpeed(SpeedOfBarValue(value), kAlias) != 0) {
        // Refused: back to the last accepted speed (this runs the rule again for it).
        playSpeed_->setValue(ReadWholeNumber(valuePlaySpeed_->text().toStdString()));
    } else {
        valuePlaySpeed_->setText(QString::number(value));
    }
    CheckSpeedItemOf(playSpeed_->value());
}

void PlayFileDialog::CheckSpeedItemOf(int percent) {
    int i = 0;
    for (const SpeedItem& item : SpeedItems())
        speedItems_[i++]->setChecked(item.percent == percent);
}

void PlayFileDialog::SpeedItemClick(const SpeedItem& item) {
    env_.media->MediaSetSpeed(item.speed, kAlias);
    playSpeed_->setValue(item.percent);
    valuePlaySpeed_->setText(QString::number(playSpeed_->value()));
    CheckSpeedItemOf(item.percent);
}

void PlayFileDialog::PlaySpeedNormalClick() {
    SpeedItemClick(*SpeedItemOfPercent(kNormalSpeedPercent));
}

void PlayFileDialog::GoToFrame(std::int32_t frame) {
    MediaCommands& media = *env_.media;
    if (isPlaying_) {
        refreshTimer_->stop();
        media.MediaSeek(frame, kAlias);
        refreshTimer_->start();
        StartPlaying();
        RefreshPosition();
        return;
    }
    media.MediaSeek(frame, kAlias);
    RefreshPosition();
}

bool PlayFileDialog::HandleKey(int key) {
    const auto current = [this] {
        return ReadWholeNumber(env_.media->MediaStatusPosition(kAlias));
    };
    const std::int32_t last = std::max(1, totalFrames_);
    const std::int32_t tenth = std::max(1, totalFrames_ / 10);
    switch (key) {
        case Qt::Key_Space:
            if (isPlaying_) {
                PauseClick();
            } else {
                PlayClick();
            }
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (isPlaying_) PauseClick();
            if (key == Qt::Key_Left) {
                FrameBackClick();
            } else {
                FrameForwardClick();
            }
            return true;
        case Qt::Key_Home:
            GoToFrame(1);
            return true;
        case Qt::Key_End:
            GoToFrame(last);
            return true;
        case Qt::Key_PageUp:
            GoToFrame(std::max(1, current() - tenth));
            return true;
        case Qt::Key_PageDown:
            GoToFrame(std::min(last, current() + tenth));
            return true;
        case Qt::Key_Escape:
            if (!env_.endFullScreen || !env_.endFullScreen()) close();
            return true;
        default:
            return false;
    }
}

void PlayFileDialog::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && HandleKey(event->key())) return;
    QWidget::keyPressEvent(event);
}

bool PlayFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // The position bar would move by its own steps, which do nothing while the media plays.
    if (watched == frameScroll_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && HandleKey(key->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayFileDialog::mouseReleaseEvent(QMouseEvent* event) {
    // The window's own surface and the picture (whose clicks come up to here); the control frame
    // keeps its clicks.
    if (event->button() == Qt::RightButton) {
        popup_->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tolvane
