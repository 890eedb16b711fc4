// Screenshots of the playback window in each display ratio mode, for the documentation: the window
// fits the picture of mplex's Video-CD fixture to a window of 640 × 480 pixels and stands still on
// frame 30.
//
// Usage (on an X display, e.g. under xvfb-run): tolvane-playback-screenshots FOLDER
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <cstdio>
#include <memory>

#include "app/ProgramState.h"
#include "media/MpvPlayer.h"
#include "playback/ui/DesktopMediaOptions.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "ui/ApplicationSetUp.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-playback-screenshots FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tolvane::PrepareApplication(app);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Indexed by mode, which is also the MovieDisplayRatio value written for it, so mode 1 gives
    // playback-16x9.png.
    const char* const names[] = {"4x3", "16x9", "window", "aspect"};
    for (int mode = 0; mode < 4; ++mode) {
        // Each mode gets its own folder, settings, state, player and host, so nothing set for one
        // mode carries into the next. The settings file is written before SettingsFile is built,
        // so the window starts in that mode.
        tolvane::test::TempDir dir;
        tolvane::test::WriteBytes(
            dir / "tolvane.ini",
            "[Play]\r\nMovieDisplayRatio=" + std::to_string(mode) + "\r\nMpegPlaySize=0\r\n");
        tolvane::SettingsFile settings{
            tolvane::SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
        tolvane::ProgramState state;
        const auto file = tolvane::test::Fixture("mplex-vcd.mpg");
        state.CurrentInfo.FilePath = file.string();
        // The frame size is given directly rather than read from the file.
        state.CurrentInfo.FrameWidth = 352;
        state.CurrentInfo.FrameHeight = 240;
        tolvane::test::ScriptedInteraction ui;
        tolvane::MpvPlayer::Options options = tolvane::DesktopMediaOptions();
        options.audioOutput = "null";
        tolvane::MpvPlayer player(options);
        tolvane::PlaybackEnvironment env;
        env.player = &player;
        env.settings = &settings;
        env.state = &state;
        // The aspect ratio text the window asks for is fixed, so the aspect mode draws the same
        // picture on every run.
        env.aspectRatioText = [] { return std::string("1.0950"); };
        tolvane::PlaybackWindowHost host(env, ui);
        host.PlayFile(file.string(), false);
        tolvane::PlaybackWindow* window = host.Window();
        // Without a window the program stops with 1; shots already saved remain.
        if (!window) return 1;
        window->move(0, 0);
        window->resize(640, 480);
        // Play is pressed, then the frame scroll bar is set to 30, which leaves the window
        // standing on that frame.
        window->findChild<QPushButton*>("FilePlayPause")->click();
        window->findChild<QScrollBar*>("FrameScroll")->setValue(30);
        // About a second (50 rounds of 20 ms) for the player to draw the frame.
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        const QPoint at = window->mapToGlobal(QPoint(0, 0));
        const QString path = folder + "/playback-" + names[mode] + ".png";
        // The shot is read from the screen, because the player draws the picture into the window
        // and grab() would render only Qt's own painting.
        window->screen()
            ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
            .save(path);
        std::printf("%s\n", path.toLocal8Bit().constData());
        host.Close();
    }
    return 0;
}
