// The screenshot of docs/screenshots/disc-track.png: the main window showing track 3 of a
// two-track Video-CD image in place (vcdimager makes the image of two fixtures), as it draws
// itself, without the window manager's frame.
//
// Usage (on an X display, e.g. under xvfb-run): tolvane-disc-track-screenshot FOLDER
#include <QApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "ui/ApplicationSetUp.h"

namespace {

struct NoRefusal : tolvane::RandomSource {
    float Next() override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-disc-track-screenshot FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tolvane::PrepareApplication(app);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    tolvane::test::TempDir dir;
    const std::string command =
        "cd '" + dir.path().string() + "' && vcdimager -t vcd2 -c disc.cue -b disc.bin '" +
        tolvane::test::Fixture("ffmpeg-ntsc-vcd.mpg").string() + "' '" +
        tolvane::test::Fixture("mplex-vcd.mpg").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "vcdimager failed\n");
        return 1;
    }
    tolvane::SettingsFile settings{
        tolvane::SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    tolvane::ProgramState state;
    tolvane::test::ScriptedInteraction ui;
    ui.choiceAnswers = {1};
    ui.yesNoAnswers = {false};
    tolvane::test::FakeMediaService service;  // never asked: the track counts its own frames
    tolvane::MediaCommands media{service};
    NoRefusal random;
    tolvane::MainForm form(state, settings, ui, media, random);
    form.Load();
    // Named from its own folder, as a file given on the command line there.
    std::filesystem::current_path(dir.path());
    form.SetMpegFileName("disc.cue");
    form.OpenFile();
    form.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const QString path = folder + "/disc-track.png";
    const bool saved = form.grab().save(path);
    std::printf("%s\n", path.toLocal8Bit().constData());
    return saved ? 0 : 1;
}
