// Where the picture is drawn on the screen, read back from the screen itself: in every display
// ratio mode and after every change of the window's layout the picture fills the picture box
// (no bars of its own aspect inside it), and the box is where the layout rule puts it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "app/ProgramState.h"
#include "media/MpvPlayer.h"
#include "playback/ui/DesktopMediaOptions.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// The fixture's pictures are one orange (F0 A0 30) to their edges; the window around them is
// black, grey or white.
bool IsPicturePixel(QRgb p) { return qRed(p) > 0xC0 && qBlue(p) < 0x70 && qGreen(p) > 0x60; }

// The bounding rectangle, in global coordinates, of the picture's pixels inside the window.
QRect DrawnPicture(const QWidget& window) {
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    const QImage image = window.screen()
                             ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (IsPicturePixel(line[x])) found |= QRect(x, y, 1, 1);
    }
    return found.translated(at);
}

bool Near(const QRect& a, const QRect& b, int tolerance) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance &&
           std::abs(a.bottom() - b.bottom()) <= tolerance;
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

class PictureOnScreenTest : public ::testing::Test {
  protected:
    static MpvPlayer::Options Options() {
        MpvPlayer::Options options = DesktopMediaOptions();
        options.audioOutput = "null";
        return options;
    }

    void Play(const std::string& storedSettings) {
        test::WriteBytes(dir / "tolvane.ini", storedSettings);
        const auto file = test::Fixture("solid-orange.mpg");
        state.CurrentInfo.FilePath = file.string();
        state.CurrentInfo.FrameWidth = 352;
        state.CurrentInfo.FrameHeight = 240;
        PlaybackEnvironment env;
        env.player = &player;
        env.settings = &settings;
        env.state = &state;
        env.aspectRatioText = [this] { return aspect; };
        host = std::make_unique<PlaybackWindowHost>(env, ui);
        host->PlayFile(file.string(), false);
        ASSERT_TRUE(host->IsShown());
        window = host->Window();
        window->move(0, 0);
        window->findChild<QPushButton*>("FilePlayPause")->click();
    }

    // The picture box's inside in global coordinates.
    QRect BoxInside() const {
        const auto* box = window->findChild<QFrame*>("ViewWindow");
        return box->contentsRect().translated(box->mapToGlobal(QPoint(0, 0)));
    }

    // Lets the window and the media service settle until the drawn picture covers the box's
    // inside, or 5 seconds have passed; then compares the two.
    void ExpectPictureFillsTheBox() {
        QRect drawn;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            drawn = DrawnPicture(*window);
            if (Near(drawn, BoxInside(), 1)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(Near(drawn, BoxInside(), 1))
            << "drawn " << Describe(drawn) << ", box inside " << Describe(BoxInside());
    }

    // Where the rule puts the box (border included), in the window's coordinates: fitted at
    // `ratio` into the view area less its margins and centred, or filling it when `ratio` is 0.
    QRect RuleBox(double ratio) const {
        const QRect back = window->findChild<QWidget*>("ViewBackColor")->geometry();
        const double margin = 60.0 * window->logicalDpiX() / 1440.0;
        const double roomW = back.width() - 2 * margin, roomH = back.height() - 2 * margin;
        double w = roomW, h = roomH;
        if (ratio > 0) {
            if (roomW / roomH > ratio) {
                w = roomH * ratio;
            } else {
                h = roomW / ratio;
            }
        }
        return QRect(static_cast<int>(std::lround((back.width() - w) / 2)),
                     static_cast<int>(std::lround((back.height() - h) / 2)),
                     static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    }
    // Zoom 1.0 at 4:3: a picture of 320 × 240 in a border of one pixel, centred, one margin below
    // the top.
    QRect ZoomOneBox() const {
        const int margin = static_cast<int>(std::lround(60.0 * window->logicalDpiY() / 1440.0));
        return QRect((window->width() - 322) / 2, margin, 322, 242);
    }
    QRect Box() const { return window->findChild<QWidget*>("ViewWindow")->geometry(); }

    void SelectRatio(int index) {
        window->findChild<QComboBox*>("MovieDisplayRatio")->setCurrentIndex(index);
        window->Picture().RatioSelected();
    }
    void Trigger(const char* name) { window->findChild<QAction*>(name)->trigger(); }

    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    std::string aspect = "1.0000";
    MpvPlayer player{Options()};
    std::unique_ptr<PlaybackWindowHost> host;
    PlaybackWindow* window = nullptr;
};

TEST_F(PictureOnScreenTest, EveryRatioModeFillsTheBoxWhereTheRulePutsIt) {
    Play("[Play]\r\nMovieDisplayRatio=0\r\nMpegPlaySize=0\r\n");
    window->resize(900, 500);
    struct Case {
        const char* name;
        int mode;
        double ratio;  // 0: the view area less its margins
    } cases[] = {
        {"4:3", 0, 4.0 / 3.0},
        {"16:9", 1, 16.0 / 9.0},
        {"window size", 2, 0},
        {"aspect reference 352/240/1.0", 3, 352.0 / 240.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectRatio(c.mode);
        EXPECT_TRUE(Near(Box(), RuleBox(c.ratio), 2))
            << "box " << Describe(Box()) << ", rule " << Describe(RuleBox(c.ratio));
        ExpectPictureFillsTheBox();
    }
    // A tall window: the width fills and the box is centred from top to bottom.
    SelectRatio(1);
    window->resize(520, 700);
    EXPECT_TRUE(Near(Box(), RuleBox(16.0 / 9.0), 2)) << Describe(Box());
    ExpectPictureFillsTheBox();
    host->Close();
}

TEST_F(PictureOnScreenTest, ThePictureFollowsTheBoxWhenItMovesWithoutChangingSize) {
    Play("[Play]\r\nMovieDisplayRatio=0\r\nMpegPlaySize=0\r\n");
    window->resize(700, 500);
    ExpectPictureFillsTheBox();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<QRect()> rule;
    } cases[] = {
        // Fit to window, the window wider only: the box keeps its size and moves to the middle.
        {"wider window", [&] { window->resize(1000, 500); }, [&] { return RuleBox(4.0 / 3.0); }},
        // Zoom 1.0, then the control frame hidden: the window gets lower, the box stays 320 ×
        // 240 inside and centred, 60 twips below the top.
        {"zoom 1.0, controls hidden",
         [&] {
             Trigger("mnuViewSize1x");
             Trigger("DisplayPlayControl");
         },
         [&] { return ZoomOneBox(); }},
        {"controls shown again", [&] { Trigger("DisplayPlayControl"); },
         [&] { return ZoomOneBox(); }},
        {"fit to window again", [&] { Trigger("mnuViewSizeWindow"); },
         [&] { return RuleBox(4.0 / 3.0); }},
        {"window size mode, wider",
         [&] {
             SelectRatio(2);
             window->resize(window->width() + 150, window->height());
         },
         [&] { return RuleBox(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(Near(Box(), c.rule(), 2))
            << "box " << Describe(Box()) << ", rule " << Describe(c.rule());
        ExpectPictureFillsTheBox();
    }
    host->Close();
}

}  // namespace
}  // namespace tolvane
