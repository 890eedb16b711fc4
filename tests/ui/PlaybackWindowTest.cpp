// The playback window against a fake player: where the media stands and what it does after the
// load, the unload and the transport, the position and speed bars, the settings, and the picture
// layout.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/ProgramState.h"
#include "common/Sjis.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"
#include "support/FakePlayer.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

using test::FakePlayer;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Call = FakePlayer::Call;

class PlaybackWindowTest : public ::testing::Test {
  protected:
    TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    FakePlayer player;
    std::string aspect = "1.0000";
    std::optional<QRect> workArea = QRect(0, 0, 1280, 1024);
    std::vector<std::string> raised;
    std::unique_ptr<PlaybackWindow> window;

    void SetUp() override {
        state.CurrentInfo.FilePath = "/video/clip.mpg";
        state.CurrentInfo.FrameWidth = 352;
        state.CurrentInfo.FrameHeight = 240;
    }
    // A media of `frames` pictures and `ms` milliseconds.
    void Media(std::int64_t frames, std::int64_t ms) {
        player.length.frames = frames;
        player.length.milliseconds = ms;
    }

    PlaybackEnvironment Env() {
        PlaybackEnvironment env;
        env.player = &player;
        env.settings = &settings;
        env.state = &state;
        env.aspectRatioText = [this] { return aspect; };
        env.workArea = [this](const QWidget*) { return workArea; };
        env.makeWindowTopmost = [this](const std::string& title) {
            raised.push_back(title);
            return true;
        };
        return env;
    }
    // The window as the host loads it: the media open first.
    PlaybackWindow& Loaded() {
        window.reset();
        player.Open(state.CurrentInfo.FilePath);
        window = std::make_unique<PlaybackWindow>(Env());
        window->Load();
        return *window;
    }
    PlaybackTransport& Transport() { return window->Transport(); }
    // Where the media stands, as the refresh timer finds it.
    void MediaAt(std::int64_t frame) {
        player.position = frame;
        Transport().RefreshPosition();
    }
    bool Playing() { return player.state == PlayerState::Playing; }

    template <class T>
    T* Find(const char* name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string Text(const char* name) { return Find<QLabel>(name)->text().toStdString(); }
    void Click(const char* name) { Find<QPushButton>(name)->click(); }
    void Trigger(const char* name) { Find<QAction>(name)->trigger(); }
    bool Checked(const char* name) { return Find<QAction>(name)->isChecked(); }
    // The speed items that are checked.
    std::vector<std::string> CheckedSpeedItems() {
        std::vector<std::string> names;
        for (const SpeedItem& item : SpeedItems())
            if (Checked(item.name)) names.push_back(item.name);
        return names;
    }
    // Geometry in pixels of a control of the window (96 dots per inch: 15 twips a pixel).
    QRect Geometry(const char* name) { return Find<QWidget>(name)->geometry(); }
    QRect Picture() {
        auto* box = Find<QFrame>("ViewWindow");
        return box->contentsRect().translated(box->pos());
    }
    // The player draws into the picture box's surface.
    bool PlayerDrawsIntoThePicture() {
        return player.window ==
               static_cast<std::int64_t>(Find<QWidget>("ViewWindowSurface")->winId());
    }
    std::string Ini() { return SjisToUtf8(ReadBytes(dir / "tolvane.ini")); }
};

// ------------------------------------------------------------------ load and unload

TEST_F(PlaybackWindowTest, LoadRewindsShowsTheLengthAndStartsPlaying) {
    player.position = 17;  // wherever the media stood, the load starts at frame 1
    Loaded();
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" MPEG PLAY    /video/clip.mpg"));
    EXPECT_EQ(Text("CurrentFrame"), "1");
    EXPECT_EQ(Text("TotalFrame"), "60");
    EXPECT_EQ(Text("TotalTime"), "2.00");
    EXPECT_EQ(Text("CurrentTime"), "0.00");
    auto* bar = Find<QScrollBar>("FrameScroll");
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 60);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(Find<QScrollBar>("PlaySpeed")->value(), 100);
    EXPECT_EQ(Text("ValuePlaySpeed"), "100");
    EXPECT_TRUE(CheckedSpeedItems().empty());
    // The media plays from frame 1 at normal speed, into the picture box.
    EXPECT_TRUE(Playing());
    EXPECT_EQ(player.position, 1);
    EXPECT_EQ(player.speed, 1000);
    EXPECT_FALSE(player.repeat);
    EXPECT_FALSE(player.fullScreen);
    EXPECT_TRUE(PlayerDrawsIntoThePicture());
    EXPECT_TRUE(Transport().IsPlaying());
    EXPECT_EQ(Transport().TotalFrames(), 60);
    EXPECT_EQ(Transport().FrameScale(), 1.0);
    EXPECT_TRUE(Find<QTimer>("RefreshTimer")->isActive());
    EXPECT_EQ(Find<QTimer>("RefreshTimer")->interval(), 200);
    // Defaults: aspect-ratio reference, zoom 1, no repeat, controls shown.
    EXPECT_EQ(Find<QComboBox>("MovieDisplayRatio")->currentIndex(), 3);
    EXPECT_EQ(window->Picture().ViewSize(), 1.0f);
    EXPECT_TRUE(Checked("mnuViewSize1x"));
    EXPECT_FALSE(Checked("mnuViewSizeWindow"));
    EXPECT_FALSE(Checked("mnuPlayRepeat"));
    EXPECT_TRUE(Checked("DisplayPlayControl"));
    EXPECT_FALSE(Find<QFrame>("PlayControl")->isHidden());
    EXPECT_EQ(Picture().size(), QSize(352, 240));
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(PlaybackWindowTest, ControlsPopupMenuAndCaptionsAreThere) {
    Loaded();
    const std::pair<const char*, const char*> buttons[] = {
        {"FilePlayStop", "停 止"},       {"FilePlayStart", "再　　生"},
        {"FilePlayPause", "一時停止"},   {"SeekBack1Frame", "コマ戻"},
        {"SeekForward1Frame", "コマ送"}, {"PlaySpeedNormal", "通常速度"},
        {"OKButton", "閉じる"}};
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Find<QPushButton>(name)->text().toStdString(), caption);
    EXPECT_EQ(Find<QPushButton>("OKButton")->toolTip(), QStringLiteral("元の画面に戻ります。"));
    auto* ratio = Find<QComboBox>("MovieDisplayRatio");
    EXPECT_EQ(ratio->toolTip(), QStringLiteral("再生時の画面比率を設定します。"));
    ASSERT_EQ(ratio->count(), 4);
    EXPECT_EQ(ratio->itemText(3), QStringLiteral("アスペクト比参照"));
    // The control frame in twips: 7455 × 1320, centred, ending 60 above the bottom.
    const QRect control = Geometry("PlayControl");
    EXPECT_EQ(control.size(), QSize(497, 88));
    EXPECT_EQ(control.bottom() + 1 + 4, window->height());

    QMenu* popup = window->PopupMenu();
    EXPECT_EQ(popup->objectName(), "mnuPlayControl");
    EXPECT_EQ(popup->title(), QStringLiteral("再生コントロール"));
    QStringList names;
    for (QAction* a : popup->actions()) names << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(names, QStringList({"mnuPlay", "mnuPause", "mnuStop", "-", "mnuPlayRepeat",
                                  "mnuPlaySpeed", "-", "mnuViewSize", "mnuViewSizeScreen",
                                  "DisplayPlayControl", "WindowSizeFix", "-", "mnuPlayClose"}));
    EXPECT_FALSE(Find<QAction>("WindowSizeFix")->isVisible());
    QStringList speeds;
    for (QAction* a : Find<QMenu>("mnuPlaySpeed")->actions())
        speeds << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(speeds, QStringList({"x 1.00", "-", "x 0.25", "x 0.50", "x 0.75", "-", "x 1.25",
                                   "x 1.50", "x 1.75", "x 2.00"}));
    QStringList sizes;
    for (QAction* a : Find<QMenu>("mnuViewSize")->actions()) sizes << a->text();
    EXPECT_EQ(sizes,
              QStringList({"ウィンドウサイズに合わせる", "0.5 倍", "1.0 倍", "2.0 倍", "3.0 倍"}));
}

TEST_F(PlaybackWindowTest, FrameAndTimeLabelsHoldTheirLongestNumbers) {
    // 80 minutes of NTSC is 144,000 frames; a joined stream of several discs runs to seven
    // digits, and its time to seven characters.
    Media(8888888, 8888880);
    Loaded();
    MediaAt(8888888);
    EXPECT_EQ(Text("TotalFrame"), "8888888");
    EXPECT_EQ(Text("CurrentFrame"), "8888888");
    EXPECT_EQ(Text("TotalTime"), "8888.88");
    EXPECT_EQ(Text("CurrentTime"), "8888.88");
    for (const char* name : {"CurrentFrame", "TotalFrame", "CurrentTime", "TotalTime"}) {
        auto* label = Find<QLabel>(name);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << name;
    }
    // The controls of each row do not overlap, and the first row ends before the speed bar
    // below its end begins.
    const std::vector<std::vector<const char*>> rows = {
        {"Label1", "CurrentFrame", "Label4", "TotalFrame", "Label2", "ValuePlaySpeed"},
        {"Label3", "CurrentTime", "Label5", "TotalTime", "PlaySpeed", "MovieDisplayRatio"}};
    for (const auto& row : rows) {
        for (std::size_t i = 1; i < row.size(); ++i) {
            EXPECT_LE(Geometry(row[i - 1]).right(), Geometry(row[i]).left())
                << row[i - 1] << " " << row[i];
        }
    }
    EXPECT_LE(Geometry("TotalFrame").right(), Geometry("PlaySpeed").left());
}

TEST_F(PlaybackWindowTest, UnloadClosesTheMediaFirstAndStoresTheSettings) {
    Loaded();
    window->show();
    window->move(300, 150);
    Trigger("mnuPlayRepeat");
    Find<QComboBox>("MovieDisplayRatio")->setCurrentIndex(1);
    window->Picture().RatioSelected();
    Trigger("mnuViewSize2x");
    Click("OKButton");
    EXPECT_FALSE(player.open);
    EXPECT_EQ(player.calls.back(), Call::Close);
    EXPECT_FALSE(Find<QTimer>("RefreshTimer")->isActive());
    // The outer size: a picture of 853 × 480 pixels in a border of 1, margins of 4, the control
    // frame and 4 below it, and the window frame (2 pixels a side on this platform).
    // Left, Top, Width, Height, then the four options, in that order.
    EXPECT_EQ(Ini(),
              "[Play]\r\nLeft=4500\r\nTop=2250\r\nWidth=13005\r\nHeight=8790\r\n"
              "MovieDisplayRatio=1\r\nMpegPlaySize=2\r\nDisplayPlayControl=True\r\n"
              "PlayRepeat=True\r\n");

    // The next window opens where this one was, with its options.
    Loaded();
    EXPECT_EQ(window->pos(), QPoint(300, 150));
    EXPECT_EQ(Find<QComboBox>("MovieDisplayRatio")->currentIndex(), 1);
    EXPECT_EQ(window->Picture().ViewSize(), 2.0f);
    EXPECT_TRUE(Checked("mnuViewSize2x"));
    EXPECT_TRUE(Checked("mnuPlayRepeat"));
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(player.repeat);
    // 16:9 at zoom 2: 480 pixels high, 853⅓ wide.
    EXPECT_EQ(Picture().size(), QSize(853, 480));
}

TEST_F(PlaybackWindowTest, AStoredSizeGivesTheSameWindowAgain) {
    // Fit to window: the stored outer size alone sizes the window, frame included.
    WriteBytes(dir / "tolvane.ini", "[Play]\r\nMpegPlaySize=0\r\nWidth=9000\r\nHeight=6000\r\n");
    for (int run = 0; run < 3; ++run) {
        Loaded();
        window->show();
        window->close();
        EXPECT_NE(Ini().find("Width=9000\r\nHeight=6000\r\n"), std::string::npos) << Ini();
    }
}

TEST_F(PlaybackWindowTest, MaximizedWindowKeepsItsStoredPlaceButStoresItsOptions) {
    WriteBytes(dir / "tolvane.ini",
               "[Play]\r\nLeft=150\r\nTop=300\r\nWidth=9000\r\nHeight=6000\r\n");
    Loaded();
    window->showMaximized();
    EXPECT_EQ(window->Picture().ViewSize(), 0.0f);  // maximizing fits the picture to the window
    EXPECT_TRUE(Checked("mnuViewSizeWindow"));
    EXPECT_FALSE(Checked("mnuViewSize1x"));
    window->close();
    EXPECT_EQ(Ini(),
              "[Play]\r\nLeft=150\r\nTop=300\r\nWidth=9000\r\nHeight=6000\r\n"
              "MovieDisplayRatio=3\r\nMpegPlaySize=0\r\nDisplayPlayControl=True\r\n"
              "PlayRepeat=False\r\n");
}

TEST_F(PlaybackWindowTest, HandEditedSettingsFallBackToWhatTheWindowCanShow) {
    WriteBytes(dir / "tolvane.ini",
               "[Play]\r\nMovieDisplayRatio=7\r\nMpegPlaySize=1.5\r\n"
               "PlayRepeat=maybe\r\nDisplayPlayControl=0\r\n");
    Loaded();
    EXPECT_EQ(Find<QComboBox>("MovieDisplayRatio")->currentIndex(), 3);
    EXPECT_EQ(window->Picture().ViewSize(), 0.0f);
    EXPECT_TRUE(Checked("mnuViewSizeWindow"));
    EXPECT_FALSE(Checked("mnuPlayRepeat"));
    EXPECT_FALSE(Checked("DisplayPlayControl"));
    EXPECT_TRUE(Find<QFrame>("PlayControl")->isHidden());
    EXPECT_TRUE(Playing());
    EXPECT_FALSE(player.repeat);
}

// ------------------------------------------------------------------ transport

TEST_F(PlaybackWindowTest, PlayPauseStopAndRepeat) {
    Loaded();
    auto* timer = Find<QTimer>("RefreshTimer");
    auto* bar = Find<QScrollBar>("FrameScroll");

    // Play at the last frame starts again from the first.
    MediaAt(60);
    Click("FilePlayStart");
    EXPECT_EQ(player.position, 1);
    EXPECT_TRUE(Playing());

    // Pause shows the paused frame; play then goes on from it.
    player.position = 30;
    Click("FilePlayPause");
    EXPECT_FALSE(Transport().IsPlaying());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(player.state, PlayerState::Paused);
    EXPECT_EQ(Text("CurrentFrame"), "30");
    EXPECT_EQ(Text("CurrentTime"), "1.00");
    EXPECT_EQ(bar->value(), 30);
    Trigger("mnuPlay");
    EXPECT_EQ(player.position, 30);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Transport().IsPlaying());
    EXPECT_TRUE(timer->isActive());

    // Stop goes back to frame 1; play then starts there.
    MediaAt(45);
    Click("FilePlayStop");
    EXPECT_EQ(player.state, PlayerState::Stopped);
    EXPECT_EQ(player.position, 1);
    EXPECT_EQ(Text("CurrentFrame"), "1");
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(timer->isActive());
    Click("FilePlayStart");
    EXPECT_TRUE(Playing());
    EXPECT_EQ(player.position, 1);

    // Repeat while paused starts playing at once and leaves the timer off.
    Click("FilePlayPause");
    Trigger("mnuPlayRepeat");
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(player.repeat);
    EXPECT_FALSE(Transport().IsPlaying());
    EXPECT_FALSE(timer->isActive());
    Trigger("mnuPlayRepeat");
    EXPECT_FALSE(player.repeat);
}

TEST_F(PlaybackWindowTest, FrameStepsMoveOnlyWhilePaused) {
    Loaded();
    // Playing: the step buttons only refresh the position.
    player.position = 10;
    Click("SeekForward1Frame");
    EXPECT_EQ(player.position, 10);
    EXPECT_EQ(player.Count(Call::Step), 0u);
    EXPECT_EQ(Find<QScrollBar>("FrameScroll")->value(), 10);

    Click("FilePlayStop");
    // Frame back at frame 1 does nothing at all: not even the labels are refreshed.
    Find<QLabel>("CurrentTime")->setText("x");
    Click("SeekBack1Frame");
    EXPECT_EQ(player.position, 1);
    EXPECT_EQ(Text("CurrentTime"), "x");

    Click("SeekForward1Frame");
    EXPECT_EQ(player.position, 2);
    EXPECT_EQ(Text("CurrentFrame"), "2");
    Click("SeekBack1Frame");
    EXPECT_EQ(player.position, 1);
    EXPECT_EQ(Text("CurrentFrame"), "1");
    // At the last frame the player refuses the step past the end; the window stays on it.
    MediaAt(60);
    Click("SeekForward1Frame");
    EXPECT_EQ(player.position, 60);
    EXPECT_EQ(Text("CurrentFrame"), "60");
    EXPECT_EQ(Find<QScrollBar>("FrameScroll")->value(), 60);
}

TEST_F(PlaybackWindowTest, LongMediaStepsTheBarSeveralFramesAtATime) {
    Media(65534, 2186451);
    Loaded();
    EXPECT_EQ(Transport().FrameScale(), 2.0);
    auto* bar = Find<QScrollBar>("FrameScroll");
    EXPECT_EQ(bar->maximum(), 32767);
    EXPECT_EQ(Text("TotalTime"), "2186.45");
    Click("FilePlayPause");
    bar->setValue(617);
    EXPECT_EQ(player.position, 1234);
    // Frame 1235 is bar value 617.5, shown as the even 618; showing it moves the media nowhere,
    // so a step lands on the next frame, not on the bar's.
    MediaAt(1235);
    EXPECT_EQ(bar->value(), 618);
    EXPECT_EQ(player.position, 1235);
    Click("SeekForward1Frame");
    EXPECT_EQ(player.position, 1236);
    Click("SeekForward1Frame");
    EXPECT_EQ(player.position, 1237);
    EXPECT_EQ(Text("CurrentFrame"), "1237");

    // 40000 frames: the bar runs to 32767.
    Media(40000, 1334666);
    Loaded();
    EXPECT_DOUBLE_EQ(Transport().FrameScale(), 40000.0 / 32767.0);
    EXPECT_EQ(Find<QScrollBar>("FrameScroll")->maximum(), 32767);
}

TEST_F(PlaybackWindowTest, ThumbDragWhilePlayingSeeksAndPlaysOn) {
    Loaded();
    auto* bar = Find<QScrollBar>("FrameScroll");
    Q_EMIT bar->sliderMoved(20);
    EXPECT_EQ(player.position, 20);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Find<QTimer>("RefreshTimer")->isActive());
    Click("FilePlayPause");
    Q_EMIT bar->sliderMoved(40);
    EXPECT_EQ(player.position, 40);
    EXPECT_EQ(player.state, PlayerState::Paused);
    EXPECT_EQ(Text("CurrentFrame"), "40");
}

TEST_F(PlaybackWindowTest, ReadingsOutsideTheBarAndAnEmptyMediaDoNotFail) {
    Media(0, 0);
    Loaded();
    auto* bar = Find<QScrollBar>("FrameScroll");
    EXPECT_EQ(bar->maximum(), 1);  // a bar of the one value 1
    EXPECT_EQ(Text("TotalFrame"), "0");
    EXPECT_EQ(Text("TotalTime"), "0.00");
    MediaAt(7);
    EXPECT_EQ(Text("CurrentTime"), "0.00");  // no frames: no time
    EXPECT_EQ(bar->value(), 1);

    Media(60, 2002);
    Loaded();
    MediaAt(500);  // past the end
    EXPECT_EQ(Find<QScrollBar>("FrameScroll")->value(), 60);
    MediaAt(-3);
    EXPECT_EQ(Find<QScrollBar>("FrameScroll")->value(), 1);
}

TEST_F(PlaybackWindowTest, SpeedBarItemsAndThePlayersRefusal) {
    Loaded();
    auto* speed = Find<QScrollBar>("PlaySpeed");
    speed->setValue(101);
    EXPECT_EQ(player.speed, 1010);
    EXPECT_EQ(Text("ValuePlaySpeed"), "101");
    EXPECT_TRUE(CheckedSpeedItems().empty());

    speed->setValue(100);
    Trigger("mnuPlaySpeed050");
    EXPECT_EQ(player.speed, 500);
    EXPECT_EQ(CheckedSpeedItems(), (std::vector<std::string>{"mnuPlaySpeed050"}));
    EXPECT_EQ(Text("ValuePlaySpeed"), "50");
    // Dragged from 50 straight to 100.
    speed->setValue(100);
    EXPECT_EQ(player.speed, 1000);
    EXPECT_EQ(CheckedSpeedItems(), (std::vector<std::string>{"mnuPlaySpeed100"}));

    // A refused speed puts the bar back to the last accepted one, which the player keeps.
    player.refusedSpeeds = {1500};
    speed->setValue(150);
    EXPECT_EQ(speed->value(), 100);
    EXPECT_EQ(player.speed, 1000);
    EXPECT_EQ(Text("ValuePlaySpeed"), "100");
    EXPECT_EQ(CheckedSpeedItems(), (std::vector<std::string>{"mnuPlaySpeed100"}));

    Trigger("mnuPlaySpeed200");
    EXPECT_EQ(player.speed, 2000);
    EXPECT_EQ(speed->value(), 200);
    Click("PlaySpeedNormal");
    EXPECT_EQ(player.speed, 1000);
    EXPECT_EQ(speed->value(), 100);
    EXPECT_EQ(CheckedSpeedItems(), (std::vector<std::string>{"mnuPlaySpeed100"}));
}

TEST_F(PlaybackWindowTest, KeysPlayPauseStepAndMove) {
    Loaded();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The position bar has the focus from the start; its keys are the window's.
    ASSERT_EQ(QApplication::focusWidget(), Find<QWidget>("FrameScroll"));
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    struct Case {
        const char* name;
        bool playing;  // before the key
        int from;
        Qt::Key key;
        int to;
        bool playingAfter;
    } cases[] = {
        {"space pauses", true, 10, Qt::Key_Space, 10, false},
        {"space plays", false, 10, Qt::Key_Space, 10, true},
        {"right steps", false, 10, Qt::Key_Right, 11, false},
        {"left steps", false, 10, Qt::Key_Left, 9, false},
        {"right while playing pauses, then steps", true, 20, Qt::Key_Right, 21, false},
        {"left at the first frame stays", false, 1, Qt::Key_Left, 1, false},
        {"home", false, 30, Qt::Key_Home, 1, false},
        {"end", false, 30, Qt::Key_End, 60, false},
        {"home while playing plays on from there", true, 30, Qt::Key_Home, 1, true},
        {"page down: a tenth", false, 30, Qt::Key_PageDown, 36, false},
        {"page up: a tenth", false, 30, Qt::Key_PageUp, 24, false},
        {"page down stops at the end", false, 57, Qt::Key_PageDown, 60, false},
        {"page up stops at the start", false, 3, Qt::Key_PageUp, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playing != Transport().IsPlaying())
            Click(c.playing ? "FilePlayStart" : "FilePlayPause");
        MediaAt(c.from);
        press(c.key);
        EXPECT_EQ(player.position, c.to);
        EXPECT_EQ(Text("CurrentFrame"), std::to_string(c.to));
        EXPECT_EQ(Transport().IsPlaying(), c.playingAfter);
        EXPECT_EQ(Playing(), c.playingAfter);
    }

    // Tab reaches the speed bar, whose arrows change the speed and move no frame.
    for (int i = 0; i < 20 && QApplication::focusWidget() != Find<QWidget>("PlaySpeed"); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Find<QWidget>("PlaySpeed"));
    MediaAt(30);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    EXPECT_EQ(player.speed, 1010);
    EXPECT_EQ(player.position, 30);
    // Space there still plays or pauses.
    const bool playing = Transport().IsPlaying();
    press(Qt::Key_Space);
    EXPECT_NE(Transport().IsPlaying(), playing);

    // Esc ends the full-screen picture and leaves the window open; otherwise it closes the window.
    player.fullScreen = true;
    press(Qt::Key_Escape);
    EXPECT_FALSE(player.fullScreen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(player.open);
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(player.open);
    EXPECT_EQ(player.Count(Call::Close), 1u);
}

TEST_F(PlaybackWindowTest, RightButtonOverThePictureOrBackgroundOpensThePopupOnly) {
    Loaded();
    window->show();
    QMenu* popup = window->PopupMenu();
    struct Case {
        QWidget* target;
        Qt::MouseButton button;
        bool opens;
    } cases[] = {{window.get(), Qt::RightButton, true},
                 {Find<QWidget>("ViewWindowSurface"), Qt::RightButton, true},
                 {Find<QWidget>("ViewWindow"), Qt::RightButton, true},
                 {window.get(), Qt::LeftButton, false},
                 {Find<QWidget>("PlayControl"), Qt::RightButton, false},
                 {Find<QWidget>("TotalTime"), Qt::RightButton, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString());
        QTest::mouseClick(c.target, c.button, {}, QPoint(2, 2));
        EXPECT_EQ(popup->isVisible(), c.opens);
        popup->hide();
    }
}

// ------------------------------------------------------------------ picture size and layout

TEST_F(PlaybackWindowTest, ZoomOneOfAVideoCdPictureInFourToThree) {
    WriteBytes(dir / "tolvane.ini", "[Play]\r\nMovieDisplayRatio=0\r\n");
    Loaded();
    window->show();
    EXPECT_EQ(Picture().size(), QSize(320, 240));
    EXPECT_TRUE(PlayerDrawsIntoThePicture());
    // The picture (with its border) 60 twips below the top, centred; the client area is as wide as
    // the control frame + 120 and as high as margin, picture, margin and the control frame + 60.
    EXPECT_EQ(window->size(), QSize(505, 4 + 242 + 4 + 88 + 4));
    EXPECT_EQ(Geometry("ViewWindow"), QRect(92, 4, 322, 242));  // 91.5 rounds to even
    EXPECT_EQ(Geometry("ViewBackColor"), QRect(0, 0, 505, 250));
    EXPECT_EQ(Geometry("PlayControl").topLeft(), QPoint(4, 250));

    // The aspect-ratio reference of 1.0950: 352 / 240 / 1.095, about 1.339.
    Find<QComboBox>("MovieDisplayRatio")->setCurrentIndex(3);
    aspect = "1.0950";
    window->Picture().RatioSelected();
    EXPECT_EQ(Picture().size(), QSize(321, 240));
    // No selection in the main window's list, or no frame size: 4/3.
    aspect = "";
    window->Picture().WindowSizeFix();
    EXPECT_EQ(Picture().size(), QSize(320, 240));
    state.CurrentInfo.FrameWidth = 0;
    aspect = "1.0950";
    window->Picture().WindowSizeFix();
    EXPECT_EQ(Picture().size(), QSize(320, 240));
}

TEST_F(PlaybackWindowTest, ZoomFallsBackToWhatTheWorkAreaHolds) {
    Loaded();
    window->show();
    struct Case {
        QRect work;
        const char* checked;
        float viewSize;
    } cases[] = {
        // Outer window sizes of the factors (352/240 ratio): 3 is 1070 × 826 pixels, 2 is
        // 718 × 586, 1 is 509 × 346, 0.5 is 509 × 226 (the control frame's width).
        {QRect(0, 0, 1280, 1024), "mnuViewSize3x", 3},
        {QRect(0, 0, 1024, 768), "mnuViewSize2x", 2},
        {QRect(0, 0, 700, 500), "mnuViewSize1x", 1},
        {QRect(0, 0, 520, 300), "mnuViewSizeHalf", 0.5f},
        {QRect(0, 0, 400, 200), "mnuViewSizeWindow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        workArea = c.work;
        Trigger("mnuViewSize3x");
        EXPECT_TRUE(Checked(c.checked));
        int checkedItems = 0;
        for (const char* name : {"mnuViewSizeWindow", "mnuViewSizeHalf", "mnuViewSize1x",
                                 "mnuViewSize2x", "mnuViewSize3x"})
            checkedItems += Checked(name);
        EXPECT_EQ(checkedItems, 1);
        EXPECT_EQ(window->Picture().ViewSize(), c.viewSize);
        if (c.viewSize > 0) {
            EXPECT_EQ(Picture().height(), static_cast<int>(240 * c.viewSize));
        }
    }
    // Without a work area the window takes 640 × 480 pixels.
    workArea.reset();
    Trigger("mnuViewSize2x");
    EXPECT_TRUE(Checked("mnuViewSize1x"));
}

TEST_F(PlaybackWindowTest, FitRatioModeWindowAndTheControlFrame) {
    Loaded();
    window->show();
    Trigger("mnuViewSize2x");
    // Mode 2 while at zoom 2: fit, the picture fills the view area less 60 a side, zoom greyed.
    auto* ratio = Find<QComboBox>("MovieDisplayRatio");
    ratio->setCurrentIndex(2);
    window->Picture().RatioSelected();
    EXPECT_EQ(window->Picture().ViewSize(), 0.0f);
    EXPECT_TRUE(Checked("mnuViewSizeWindow"));
    for (const char* name : {"mnuViewSizeHalf", "mnuViewSize1x", "mnuViewSize2x", "mnuViewSize3x"})
        EXPECT_FALSE(Find<QAction>(name)->isEnabled()) << name;
    const QRect back = Geometry("ViewBackColor");
    EXPECT_EQ(Geometry("ViewWindow"), QRect(4, 4, back.width() - 8, back.height() - 8));
    window->resize(800, 500);
    EXPECT_EQ(Geometry("ViewWindow"), QRect(4, 4, 800 - 8, 500 - 92 - 8));

    // Back to 4:3, fit to window: the height fills a wide view area, centred.
    ratio->setCurrentIndex(0);
    window->Picture().RatioSelected();
    EXPECT_TRUE(Find<QAction>("mnuViewSize2x")->isEnabled());
    EXPECT_EQ(Geometry("ViewWindow"), QRect(133, 4, 533, 400));

    // The window cannot get smaller than the control frame + 120 wide and + 560 high inside.
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(505, 125));
    // Hiding the control frame makes the window 92 pixels lower; its minimum is then 500 × 500
    // twips.
    window->resize(505, 400);
    Trigger("DisplayPlayControl");
    EXPECT_TRUE(Find<QFrame>("PlayControl")->isHidden());
    EXPECT_EQ(window->height(), 400 - 92);
    EXPECT_EQ(Geometry("ViewBackColor"), QRect(0, 0, 505, 308));
    window->resize(10, 10);
    EXPECT_EQ(window->size(), QSize(33, 33));  // 500 twips
    // At zoom 1 without the frame the window is sized for the picture alone.
    Trigger("mnuViewSize1x");
    EXPECT_EQ(window->height(), 4 + 242 + 4);
    Trigger("DisplayPlayControl");
    EXPECT_EQ(window->height(), 4 + 242 + 4 + 88 + 4);
    // A zoomed window resized by hand snaps back to its zoom size.
    window->resize(700, 600);
    EXPECT_EQ(window->size(), QSize(505, 342));
}

TEST_F(PlaybackWindowTest, AStreamWithoutFrameSizeFitsTheWindow) {
    state.CurrentInfo.FrameWidth = 0;
    state.CurrentInfo.FrameHeight = 0;
    Loaded();
    window->show();
    EXPECT_EQ(window->Picture().ViewSize(), 0.0f);
    EXPECT_TRUE(Checked("mnuViewSizeWindow"));
    EXPECT_GT(Picture().height(), 0);
}

TEST_F(PlaybackWindowTest, FullScreenPlaysInThePlayersWindowOnTop) {
    Loaded();
    Click("FilePlayPause");
    MediaAt(60);
    Trigger("mnuViewSizeScreen");
    // At the last frame full screen starts from the first.
    EXPECT_EQ(player.position, 1);
    EXPECT_TRUE(player.fullScreen);
    EXPECT_TRUE(Playing());
    EXPECT_FALSE(player.repeat);
    EXPECT_EQ(raised, (std::vector<std::string>{"ActiveMovie Window"}));
    Trigger("mnuPlayRepeat");
    Trigger("mnuViewSizeScreen");
    EXPECT_TRUE(player.repeat);
    EXPECT_TRUE(player.fullScreen);
    // The window's own state is left as it was.
    EXPECT_FALSE(Transport().IsPlaying());
    EXPECT_FALSE(Find<QTimer>("RefreshTimer")->isActive());
}

// ------------------------------------------------------------------ at most one window

TEST_F(PlaybackWindowTest, HostOpensOneWindowAndReportsAFileThatCannotPlay) {
    PlaybackWindowHost host(Env(), ui);
    host.PlayFile("", false);  // no file name: nothing at all
    EXPECT_TRUE(player.calls.empty());
    EXPECT_FALSE(host.IsShown());

    host.PlayFile("/video/a b.mpg", true);
    ASSERT_TRUE(host.IsShown());
    EXPECT_EQ(player.path, "/video/a b.mpg");
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(host.Window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    host.SetAlwaysFront(false);
    EXPECT_FALSE(host.Window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    // Playing again closes the open window, and with it the media, before the next file opens.
    player.calls.clear();
    host.PlayFile("/video/b.mpg", false);
    ASSERT_GE(player.calls.size(), 2u);
    EXPECT_EQ(player.calls[0], Call::Close);
    EXPECT_EQ(player.calls[1], Call::Open);
    EXPECT_EQ(player.path, "/video/b.mpg");
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == "PlayFileDialog" && w->isVisible();
    EXPECT_EQ(windows, 1);

    host.Close();
    EXPECT_FALSE(host.IsShown());
    EXPECT_FALSE(player.open);
    player.calls.clear();
    host.Close();  // nothing open: nothing happens
    EXPECT_TRUE(player.calls.empty());

    player.refusedFiles["/video/bad.mpg"] = MediaOpenResult::NotPlayable;
    host.PlayFile("/video/bad.mpg", false);
    EXPECT_FALSE(host.IsShown());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"ファイルのオープンに失敗しました。"}));
    ui.mascotAvailable = true;
    host.PlayFile("/video/bad.mpg", false);
    EXPECT_EQ(ui.scripts,
              (std::vector<std::string>{
                  "\\h\\s[4]このファイル再生できない。\\u\\s[10]\\w8棄てるしかないな。"}));
}

}  // namespace
}  // namespace tolvane
