// Screenshots of the main window (showing ffmpeg's PAL Video-CD fixture), the check list and the
// calculator in English, for the documentation: each window as it draws itself, without the
// window manager's frame.
//
// Usage (on an X display, e.g. under xvfb-run): tolvane-english-screenshots FOLDER
#include <QApplication>
#include <QThread>
#include <cstdio>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "calc/ui/BitRateCalculatorDialog.h"
#include "common/Translate.h"
#include "editing/ui/CheckListWindow.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "ui/ApplicationSetUp.h"

namespace {

// Next always answers 0, so whatever the main window takes from its random source is the same on
// every run.
struct NoRefusal : tolvane::RandomSource {
    float Next() override { return 0; }
};

// Shows the window, then pumps events for about 200 ms (20 rounds of 10 ms) so layout and painting
// settle; grab() renders the widget itself, without a frame. The path is printed even when saving
// fails, and the return value says whether the save succeeded.
bool Shoot(QWidget& window, const QString& path) {
    window.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool saved = window.grab().save(path);
    std::printf("%s\n", path.toLocal8Bit().constData());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-english-screenshots FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // The language is set before any window is built, so the windows come up in English; if it
    // cannot be set, the program returns 1 before taking any shot.
    if (!tolvane::SetLanguage(tolvane::Language::English)) return 1;
    tolvane::PrepareApplication(app);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    tolvane::test::TempDir dir;
    tolvane::SettingsFile settings{
        tolvane::SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    tolvane::ProgramState state;
    tolvane::test::ScriptedInteraction ui;
    tolvane::test::FakeMediaService service;
    // Only "status mpeg length" gets a reply ("1000"); every other command succeeds with an empty
    // reply.
    service.fallback = [](const std::string& command) {
        return tolvane::test::FakeMediaService::Answer{
            0, command == "status mpeg length" ? "1000" : ""};
    };
    tolvane::MediaCommands media{service};
    NoRefusal random;
    tolvane::MainForm form(state, settings, ui, media, random);
    form.Load();
    // The window opens a copy in the temporary folder, not the committed fixture itself.
    const auto clip = dir / "pal.mpg";
    tolvane::test::WriteBytes(
        clip, tolvane::test::ReadBytes(tolvane::test::Fixture("ffmpeg-pal-vcd.mpg")));
    form.SetMpegFileName(clip.string());
    form.OpenFile();
    bool ok = Shoot(form, folder + "/main-window-en.png");

    tolvane::CheckListWindow checkList(form.Values(), state.CurrentInfo,
                                       state.Rewrite.PendingScript, ui, &form);
    // Shoot is called before `&& ok`, so every window is shot even after an earlier save failed.
    ok = Shoot(checkList, folder + "/check-list-en.png") && ok;
    checkList.close();

    tolvane::BitRateCalculatorDialog calculator(settings, &form);
    ok = Shoot(calculator, folder + "/calculator-en.png") && ok;
    // Returns 1 if any of the three saves failed.
    return ok ? 0 : 1;
}
