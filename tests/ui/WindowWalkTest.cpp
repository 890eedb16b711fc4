// Every window of the program opened as the user opens it, with the main window in the top left
// corner of the screen, and looked at: every control inside its window, every text (each item of
// each list included) within its control by the font's metrics, the window inside the screen's
// available area. A new window is one more row of the table below.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "app/ui/SubsystemWindows.h"
#include "calc/ui/BitRateCalculatorDialog.h"
#include "editing/EditFields.h"
#include "editing/ui/BatchRewriteDialog.h"
#include "editing/ui/CheckListWindow.h"
#include "gop/ui/GopAnalysis.h"
#include "gop/ui/GopRangeDialog.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "ui/DesktopInteraction.h"
#include "ui/ProgressWindow.h"
#include "ui/Translations.h"
#include "ui/WindowChecks.h"

namespace tolvane {
namespace {

struct NoRefusal : RandomSource {
    float Next() override { return 0; }
};

// The program's windows around a main window that shows a Video-CD stream, wired as the program
// wires them.
class WindowWalk : public ::testing::Test {
  public:  // the window table opens windows through these
    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;
    MediaCommands media{service};
    NoRefusal random;
    std::unique_ptr<MainForm> form;
    std::shared_ptr<GopAnalysis> gop;
    // The program's real message boxes and file dialogs, owned by the main window.
    DesktopInteraction desktop{state.Mascot};

    void SetUp() override {
        service.fallback = [](const std::string& command) {
            return test::FakeMediaService::Answer{0, command == "status mpeg length" ? "2002" : ""};
        };
        form = std::make_unique<MainForm>(state, settings, ui, media, random);
        ConnectCheckList(*form, state, ui);
        ConnectCalculator(*form, settings, ui);
        ConnectBatchWindow(*form, ui);
        gop = ConnectGopAnalysis(*form, state, settings, ui);
        form->Load();
        form->show();
        desktop.SetOwner(form.get());
        const auto clip = dir / "clip.mpg";
        test::WriteBytes(clip, test::ReadBytes(test::Fixture("mplex-vcd.mpg")));
        form->SetMpegFileName(clip.string());
        form->OpenFile();
    }

    void TearDown() override {
        form->hooks.onCloseBatch();
        QApplication::processEvents();
    }

    BatchRewriteDialog* Batch() const { return form->findChild<BatchRewriteDialog*>(); }
    void Trigger(const char* action) { form->findChild<QAction*>(action)->trigger(); }
    void Click(QWidget* window, const char* button) {
        window->findChild<QPushButton*>(button)->click();
    }

    // The widest values the main window's fields and displays are made to hold: each text box
    // at the top of its range, nine-digit numbers, a play time of more than a day.
    void FillWithWidestValues() {
        for (const NumberFieldDef& def : NumberFields())
            form->findChild<QLineEdit*>(def.name)->setText(
                QString::fromStdString(CheckedFieldText(def.field, "1e300")));
        form->findChild<QLineEdit*>("VideoBitRateCalc")->setText(QStringLiteral("104857500"));
        for (const char* name : {"NumberOfFrames", "VideoPackSize", "MuxRate", "AudioPackSize"})
            form->findChild<QLabel*>(name)->setText(QStringLiteral("209715150"));
        form->findChild<QLabel*>("NumberOfTimes")->setText(QStringLiteral("99999.99"));
    }
};

struct WindowCase {
    const char* window;  // objectName (or class) of the top-level window
    std::function<void(WindowWalk&)> open;
};

// Opens a window with `open` and looks at it as soon as it shows (a modal window while it runs),
// then closes it unless it is the main window.
std::vector<std::string> OpenAndLook(WindowWalk& walk, const WindowCase& c, QWidget* mainWindow) {
    std::vector<std::string> faults;
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const bool named =
                w->objectName() == QLatin1String(c.window) ||
                QLatin1String(w->metaObject()->className()) == QLatin1String(c.window);
            if (!named || !w->isVisible()) continue;
            seen = true;
            for (auto check : {test::ControlsOutside, test::TextsCutOff, test::OutsideScreen})
                for (const std::string& fault : check(w)) faults.push_back(fault);
            if (w != mainWindow) w->close();
            return;
        }
    });
    poll.start();
    c.open(walk);
    QElapsedTimer waited;
    waited.start();
    while (!seen && waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!seen) faults.push_back(std::string(c.window) + " did not open");
    return faults;
}

// The same windows with their English texts (Qt's own in English too).
class WindowWalkInEnglish : public WindowWalk {
  public:
    void SetUp() override {
        ASSERT_TRUE(SetLanguage(Language::English));
        LoadQtTranslations(*QApplication::instance(), Language::English);
        WindowWalk::SetUp();
    }
    void TearDown() override {
        WindowWalk::TearDown();
        SetLanguage(Language::Japanese);
        LoadQtTranslations(*QApplication::instance(), Language::Japanese);
    }
};

void WalkEveryWindow(WindowWalk& walk) {
    const WindowCase windows[] = {
        {"MainForm", [](WindowWalk& w) { w.FillWithWidestValues(); }},
        {"VersionInfoDialog", [](WindowWalk& w) { w.Trigger("mnuAbout"); }},
        {"WriteAll", [](WindowWalk& w) { w.Trigger("mnuFileAll"); }},
        {"ErrLog",
         [](WindowWalk& w) {
             // A run over a file that is no MPEG stream logs it.
             const auto other = w.dir / "notes.txt";
             test::WriteBytes(other, "not a stream");
             w.Trigger("mnuFileAll");
             w.Batch()->AddFiles({QString::fromStdString(other.string())});
             w.Click(w.Batch(), "WriteInfo");
         }},
        {"CheckList", [](WindowWalk& w) { w.Click(w.form.get(), "ViewCheckList"); }},
        {"CalcBitRate", [](WindowWalk& w) { w.Trigger("mnuCalcBitrate"); }},
        {"Progress",
         [](WindowWalk& w) {
             auto* progress =
                 new ProgressWindow(w.form.get(), w.state.StopFlag, QStringLiteral("DAT→MPEG変換"),
                                    QStringLiteral("変換中..."));
             progress->setAttribute(Qt::WA_DeleteOnClose);
             progress->ShowFraction(1.0);  // its widest text, 100.00%
             progress->ShowOverOwner();
         }},
        {"Progress",
         [](WindowWalk& w) {
             auto* progress =
                 new ProgressWindow(w.form.get(), w.state.StopFlag, QStringLiteral("GOP解析"),
                                    QStringLiteral("解析中..."));
             progress->setAttribute(Qt::WA_DeleteOnClose);
             progress->ShowFraction(1.0);
             progress->ShowOverOwner();
         }},
        {"SerchGopSetStart", [](WindowWalk& w) { ShowRangeWindow(w.state.Range, w.form.get()); }},
        {"GOPView",
         [](WindowWalk& w) {
             const auto report = w.dir / "GopViewTmp.txt";
             test::WriteBytes(report,
                              "GOPH--------------B8----------------\r\n  Closed GOP True\r\n"
                              "\r\nMax Frame Count in GOP : 18\r\n");
             w.gop->LoadGopReport(QString::fromStdString(report.string()));
         }},
        {"QMessageBox",
         [](WindowWalk& w) { w.desktop.AskOkCancel("ファイルを書換え前の状態に戻します。"); }},
        {"QMessageBox",
         [](WindowWalk& w) {
             // The padded copy's question names the new file by its whole path.
             w.desktop.AskOkCancel(
                 "/home/user/ビデオ/2024年度 卒業式/ビデオCD用 エンコード済み/第1部 "
                 "入場から式辞まで/"
                 "sotsugyoushiki_2024_part1_vcd_ntsc_final_Tolv.MPG を作成します。");
         }},
        {"QMessageBox",
         [](WindowWalk& w) {
             w.desktop.AskOkCancel(
                 "/home/user/videos/graduation_ceremony_2024/encoded_for_video_cd/"
                 "graduation_ceremony_2024_part1_vcd_ntsc_final_version_Tolv.MPG を作成します。");
         }},
        {"QFileDialog",
         [](WindowWalk& w) {
             FileDialogRequest request;
             request.title = "MPEGファイルの選択";
             request.filter =
                 "MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT|ディスクイメージ (*.CUE "
                 "*.BIN)|"
                 "*.CUE;*.BIN|すべてのファイル (*.*)|*.*";
             request.defaultExtension = ".MPG";
             request.workedOnFile = w.form->MpegFileName();
             request.fileMustExist = true;
             w.desktop.AskOpenFileName(request);
         }},
    };
    ASSERT_EQ(walk.form->pos(), QPoint(0, 0));
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.window);
        for (const std::string& fault : OpenAndLook(walk, c, walk.form.get()))
            ADD_FAILURE() << fault;
    }
}

TEST_F(WindowWalk, EveryWindowShowsAllItsControlsAndTextsInsideTheScreen) {
    WalkEveryWindow(*this);
}

TEST_F(WindowWalkInEnglish, EveryWindowShowsAllItsControlsAndTextsInsideTheScreen) {
    WalkEveryWindow(*this);
}

}  // namespace
}  // namespace tolvane
