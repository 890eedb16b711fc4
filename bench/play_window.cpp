// The playback window on a real display, as a user meets it: the main window opens a file, its
// play button opens the playback window, and the picture is looked for on the screen itself.
// Prints the time from the click to the first picture on screen, the share of one core that
// playing at normal speed takes, and the median time of a frame step (click to the new picture
// on screen).
//
// Usage: tolvane-bench-play FILE [PLAY_SECONDS] [STEPS]   (needs an X display)
#include <sys/resource.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "app/ui/PlaybackHooks.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "playback/ui/DesktopMediaOptions.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"
#include "ui/DesktopInteraction.h"
#include "ui/Fonts.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What the screen shows where the picture is.
QImage ScreenPicture(const QWidget* surface) {
    const QPoint at = surface->mapToGlobal(QPoint(0, 0));
    return surface->screen()
        ->grabWindow(0, at.x(), at.y(), surface->width(), surface->height())
        .toImage();
}

bool Uniform(const QImage& image) {
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// Lets the program run until `done` holds; false after `seconds`.
template <class Done>
bool RunUntil(Done done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Runs the event loop, idle between events, for `seconds`.
void RunFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-bench-play FILE [PLAY_SECONDS] [STEPS]\n");
        return 2;
    }
    const std::string file = std::filesystem::absolute(argv[1]).string();
    const double playSeconds = argc > 2 ? std::atof(argv[2]) : 10;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 60;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    tolvane::RegisterFontSubstitutions();

    // Settings of its own, so that the window opens with the program's defaults.
    const auto folder = std::filesystem::temp_directory_path() / "tolvane-bench-play";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    tolvane::SettingsFile settings(tolvane::SettingsLocation{folder, "tolvane", folder});
    tolvane::ProgramState state;
    tolvane::DesktopInteraction interaction(state.Mascot);
    tolvane::MpvMediaService service;  // the scanner's length queries
    tolvane::MediaCommands media(service);
    tolvane::MpvPlayer player(tolvane::DesktopMediaOptions());
    player.SetWakeupCallback([&player] {
        QMetaObject::invokeMethod(
            qApp, [&player] { player.DrainEvents(); }, Qt::QueuedConnection);
    });
    tolvane::ClockRandomSource random;
    tolvane::MainForm form(state, settings, interaction, media, random);
    interaction.SetOwner(&form);
    tolvane::PlaybackWindowHost host(
        tolvane::PlaybackEnvironmentOf(
            form, settings, state, player,
            [&player](const std::string& title) { return player.MakeWindowTopmost(title); }),
        interaction);
    tolvane::ConnectPlaybackWindow(form, host);
    form.move(700, 0);
    form.show();
    // As the program does once its window is shown.
    std::thread preload(tolvane::MpvPlayer::PreloadLibrary);
    form.SetMpegFileName(file);
    form.OpenFile();
    RunFor(0.5);
    preload.join();

    // The play button to the first picture on screen.
    const auto clicked = Clock::now();
    form.findChild<QPushButton*>("PlayFile")->click();
    if (!host.Window()) {
        std::fprintf(stderr, "the playback window did not open\n");
        return 1;
    }
    QWidget* surface = host.Window()->findChild<QWidget*>("ViewWindowSurface");
    if (!RunUntil([&] { return !Uniform(ScreenPicture(surface)); }, 5)) {
        std::fprintf(stderr, "no picture on screen within 5 s\n");
        return 1;
    }
    const double firstPicture = Ms(Clock::now() - clicked);
    std::printf("first picture after the play button: %.0f ms\n", firstPicture);

    // Playing at normal speed: processor time of the whole process (libmpv's threads included).
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    RunFor(playSeconds);
    const double cpu = (CpuSeconds() - cpuBefore) /
                       std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::printf("playing at normal speed: %.1f %% of one core\n", cpu * 100);

    // Frame steps while paused: the click to a changed picture on screen.
    QPushButton* pause = host.Window()->findChild<QPushButton*>("FilePlayPause");
    QPushButton* forward = host.Window()->findChild<QPushButton*>("SeekForward1Frame");
    pause->click();
    RunFor(0.3);
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        const QImage before = ScreenPicture(surface);
        const auto start = Clock::now();
        forward->click();
        if (!RunUntil([&] { return ScreenPicture(surface) != before; }, 2)) {
            std::fprintf(stderr, "step %d: the picture did not change\n", i + 1);
            return 1;
        }
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("frame step, click to new picture: median %.1f ms, max %.1f ms (%d steps)\n",
                times[times.size() / 2], times.back(), steps);
    host.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
