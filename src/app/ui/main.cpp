// The desktop program's entry point (MainModule): the command line, the mascot settings, the main
// window and its load.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "analysis/FrameCount.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/BitrateHooks.h"
#include "app/ui/MainForm.h"
#include "app/ui/PlaybackHooks.h"
#include "app/ui/SubsystemWindows.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "playback/ui/DesktopMediaOptions.h"
#include "playback/ui/PlaybackWindow.h"
#include "settings/SettingsFile.h"
#include "ui/ApplicationSetUp.h"
#include "ui/DesktopInteraction.h"

namespace {

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "tolvane: no display (DISPLAY is not set). Start it in a desktop session, "
                     "or use tolvane-cli for the same operations on the command line.\n");
        return 1;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The picture goes into a native X11 child window; on a Wayland desktop that is XWayland's.
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && display && *display)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    // The installed menu entry (tolvane.desktop) and icon: desktops match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvane")));
    tolvane::SettingsFile settings(
        tolvane::SettingsLocation::ForExecutable(tolvane::RunningExecutablePath()));
    // After the application object, which set the locale from the environment.
    tolvane::SetLanguage(tolvane::ChosenLanguage(settings));
    tolvane::PrepareApplication(app);

    tolvane::ProgramState state;
    state.CommandLine = tolvane::JoinCommandLine(arguments);
    state.Mascot = tolvane::ReadMascotSettings(settings);

    tolvane::DesktopInteraction interaction(state.Mascot);
    // The scanner's length queries speak command strings; the playback window has its own player.
    tolvane::MpvMediaService mediaService;
    tolvane::MediaCommands media(mediaService);
    tolvane::MpvPlayer moviePlayer(tolvane::DesktopMediaOptions());
    // libmpv's events are drained on this thread, between the window's own events.
    moviePlayer.SetWakeupCallback([&moviePlayer] {
        QMetaObject::invokeMethod(
            qApp, [&moviePlayer] { moviePlayer.DrainEvents(); }, Qt::QueuedConnection);
    });
    tolvane::ClockRandomSource random;
    tolvane::MainForm form(state, settings, interaction, media, random);
    interaction.SetOwner(&form);
    // The window shows a file's header values at once and counts its frames beside its thread.
    form.CountInBackground([](const std::string& path, tolvane::ProgressObserver& progress) {
        return tolvane::CountFramesByWalk(path, &progress);
    });

    // Every subsystem's window, opened through the main window's hooks.
    tolvane::ConnectSubsystemWindows(form, state, settings, interaction);
    // The playback window: at most one, closed before every analysis and at unload.
    tolvane::PlaybackWindowHost player(
        tolvane::PlaybackEnvironmentOf(form, settings, state, moviePlayer,
                                       [&moviePlayer](const std::string& title) {
                                           return moviePlayer.MakeWindowTopmost(title);
                                       }),
        interaction);
    tolvane::ConnectPlaybackWindow(form, player);
    tolvane::ConnectBitrateWindow(form, player, interaction);

    // The load runs before the window is shown, so that it appears with the command-line file's
    // header values (its frames are counted beside); its scripts wait until the window is drawn.
    tolvane::ShowMainFormAtStartUp(form, interaction);
    // libmpv is loaded beside the shown window, so that the first play does not wait for it.
    std::thread preload;
    QTimer::singleShot(0,
                       [&preload] { preload = std::thread(tolvane::MpvPlayer::PreloadLibrary); });
    const int status = app.exec();
    if (preload.joinable()) preload.join();
    return status;
}
