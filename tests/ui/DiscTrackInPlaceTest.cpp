// A disc image's track shown in place by the main window: the question after the track's choice,
// the fields, the report, the count, the bit-rate view and the GOP report read through the image's
// sectors, every write into the shown file refused, and the play button playing from the image.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FrameCount.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/BitrateHooks.h"
#include "app/ui/MainForm.h"
#include "app/ui/PlaybackHooks.h"
#include "app/ui/SubsystemWindows.h"
#include "bitrate/ui/BitrateWindow.h"
#include "common/Sjis.h"
#include "disc/DiscImage.h"
#include "gop/ui/GopAnalysis.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/ControlText.h"
#include "support/FakeMediaService.h"
#include "support/FakePlayer.h"
#include "support/FixedRandom.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr const char* kQuestion =
    "yes/no: トラックをMPEGファイルに書き出してから表示しますか？\n"
    "「いいえ」: 書き出さずにイメージから直接表示します（書換えはできません）。";
constexpr const char* kRefusal =
    "ディスクイメージの中のトラックは書き換えられません。\n"
    "MPEGファイルに書き出してから開いてください。";

class DiscTrackInPlaceTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;  // never asked: tracks count their own frames
    MediaCommands media{service};
    test::FakePlayer player;
    test::FixedRandom random;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<PlaybackWindowHost> host;
    std::shared_ptr<GopAnalysis> gop;
    std::string sheet, bin, extracted;

    // A two-track Video-CD made by vcdimager: track 2 holds ffmpeg-ntsc-vcd.mpg, track 3
    // mplex-vcd.mpg (the extraction of each is byte for byte that stream).
    void SetUp() override {
        if (std::system("command -v vcdimager >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no vcdimager";
        const std::string command = "cd '" + dir.path().string() +
                                    "' && vcdimager -t vcd2 -c disc.cue -b disc.bin '" +
                                    test::Fixture("ffmpeg-ntsc-vcd.mpg").string() + "' '" +
                                    test::Fixture("mplex-vcd.mpg").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        sheet = (dir / "disc.cue").string();
        bin = (dir / "disc.bin").string();
        extracted = (dir / "extracted.mpg").string();
        WriteBytes(extracted, ReadBytes(test::Fixture("mplex-vcd.mpg")));

        form = std::make_unique<MainForm>(state, settings, ui, media, random);
        host = std::make_unique<PlaybackWindowHost>(
            PlaybackEnvironmentOf(*form, settings, state, player, {}), ui);
        ConnectPlaybackWindow(*form, *host);
        ConnectBitrateWindow(*form, *host, ui);
        ConnectCheckList(*form, state, ui);
        gop = ConnectGopAnalysis(*form, state, settings, ui);
        form->Load();
        form->show();
    }
    void TearDown() override {
        if (gop) gop->CloseViewer();
        host.reset();
        form.reset();
    }

    void Open(const std::string& path) { form->HandleDroppedFiles({QString::fromStdString(path)}); }
    // Opens the image and shows track 3 in place.
    void OpenTrackInPlace() {
        ui.choiceAnswers = {1};
        ui.yesNoAnswers = {false};
        Open(sheet);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Counting(); }, 10000));
    }
    std::string TextOf(const char* name) { return test::ControlText(*form, name); }
    // Every named box, list and label of the window with its text, but the file-name box.
    std::map<std::string, std::string> ShownTexts() {
        std::map<std::string, std::string> texts;
        const auto add = [&texts](const QWidget* w, const QString& text) {
            if (!w->objectName().isEmpty() && w->objectName() != "MpegFileName")
                texts[w->objectName().toStdString()] = text.toStdString();
        };
        for (const auto* w : form->findChildren<QLineEdit*>()) add(w, w->text());
        for (const auto* w : form->findChildren<QLabel*>()) add(w, w->text());
        for (const auto* w : form->findChildren<QComboBox*>()) add(w, w->currentText());
        for (const auto* w : form->findChildren<QPlainTextEdit*>()) add(w, w->toPlainText());
        return texts;
    }
    // `text` with each `from` replaced by `to`.
    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
    std::string TrackName() const { return sheet + " (トラック 3)"; }
    FileExtent TrackExtent() const { return ReadDiscImage(sheet).Track(3)->extent; }
};

// Answered No, the chosen track is shown as its extraction would be: every field, the record
// (positions in the extracted stream), the report and the count, with the count made in the scan's
// own pass or beside the window's thread; nothing is written beside the image.
TEST_F(DiscTrackInPlaceTest, TrackShownInPlaceShowsWhatItsExtractionShows) {
    const struct {
        const char* how;
        bool background;
    } counts[] = {{"counted in the scan's pass", false}, {"counted beside the window", true}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.how);
        if (c.background)
            form->CountInBackground([](const std::string& path, ProgressObserver& progress) {
                return CountFramesByWalk(path, &progress);
            });
        // The extracted stream's own walk counts its frames, as the track's does.
        const FrameCount walked = CountFramesByWalk(extracted, nullptr);
        service.fallback =
            [walked,
             frames = false](const std::string& command) mutable -> test::FakeMediaService::Answer {
            if (command.starts_with("set mpeg time format ")) frames = command.ends_with("frames");
            if (command == "status mpeg length")
                return {0, std::to_string(frames ? walked.frames : walked.playTimeMs)};
            return {};
        };
        Open(extracted);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Counting(); }, 10000));
        const auto fileTexts = ShownTexts();
        ASSERT_EQ(fileTexts.at("FrameWidth"), "352");
        MpegInfo fileInfo = state.CurrentInfo;
        const std::string fileReport = state.ReportText;
        const auto before = test::FolderListing(dir.path());

        ui.events.clear();
        OpenTrackInPlace();
        EXPECT_EQ(ui.events, (std::vector<std::string>{"choose: トラックの選択", kQuestion}));
        EXPECT_EQ(form->MpegFileName(), TrackName());
        EXPECT_EQ(ShownTexts(), fileTexts);
        EXPECT_EQ(TextOf("NumberOfFrames"), "60");
        fileInfo.FilePath = TrackName();
        EXPECT_EQ(state.CurrentInfo, fileInfo);
        EXPECT_EQ(state.ReportText, Replaced(fileReport, extracted, TrackName()));
        ASSERT_TRUE(form->ShownTrack());
        EXPECT_EQ(form->ShownTrack()->track.number, 3);
        EXPECT_EQ(test::FolderListing(dir.path()), before);
        EXPECT_TRUE(form->findChild<QAction*>("mnuTxtOutput")->isEnabled());
    }
}

// Every write into the shown file is refused with one message while a track is shown in place:
// the rewrite (its button and menu item, after the Video-CD values too), the padded copy and the
// restore (button and menu item). The image stays as it was and nothing is created beside it.
TEST_F(DiscTrackInPlaceTest, EveryWriteIntoATrackShownInPlaceIsRefused) {
    OpenTrackInPlace();
    const std::string sheetBytes = ReadBytes(sheet);
    const std::string binBytes = ReadBytes(bin);
    const auto before = test::FolderListing(dir.path());
    auto* padding = form->findChild<QAction*>("AddPadding");
    const struct {
        const char* action;
        std::function<void()> run;
    } writes[] = {
        {"rewrite button", [&] { form->findChild<QPushButton*>("WriteInfo")->click(); }},
        {"rewrite menu item", [&] { form->findChild<QAction*>("mnuFileWrite")->trigger(); }},
        {"Video-CD values, then the rewrite",
         [&] {
             form->findChild<QPushButton*>("VCDValue")->click();
             form->findChild<QPushButton*>("WriteInfo")->click();
         }},
        {"padded copy",
         [&] {
             padding->setEnabled(true);
             padding->setChecked(true);
             form->findChild<QPushButton*>("WriteInfo")->click();
             padding->setChecked(false);
         }},
        {"restore button", [&] { form->findChild<QPushButton*>("Recovery")->click(); }},
        {"restore menu item", [&] { form->findChild<QAction*>("mnuFileRecovery")->trigger(); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.action);
        ui.events.clear();
        w.run();
        EXPECT_EQ(ui.events,
                  (std::vector<std::string>{"beep", std::string("message: ") + kRefusal}));
        EXPECT_EQ(ReadBytes(sheet), sheetBytes);
        EXPECT_EQ(ReadBytes(bin), binBytes);
        EXPECT_EQ(test::FolderListing(dir.path()), before);
        EXPECT_EQ(form->MpegFileName(), TrackName());
    }
    EXPECT_TRUE(form->RecoveryFilePath().empty());

    // A file opened afterwards is written as before.
    Open(extracted);
    EXPECT_FALSE(form->ShownTrack());
    ui.events.clear();
    form->findChild<QPushButton*>("WriteInfo")->click();
    EXPECT_TRUE(std::filesystem::exists(dir / "extracted.TVN"));
}

// The play button opens the track in the player from the image (no file written), under the
// track's name; the bit-rate view reads the track and a click in it plays the track at that frame.
TEST_F(DiscTrackInPlaceTest, PlayAndTheBitRateViewReadTheTrackFromTheImage) {
    OpenTrackInPlace();
    const auto before = test::FolderListing(dir.path());
    form->findChild<QPushButton*>("PlayFile")->click();
    ASSERT_TRUE(host->IsShown());
    EXPECT_EQ(player.Count(test::FakePlayer::Call::Open), 0u);
    EXPECT_EQ(player.Count(test::FakePlayer::Call::OpenTrack), 1u);
    EXPECT_EQ(player.path, bin);
    ASSERT_TRUE(player.track);
    EXPECT_EQ(player.track->first, TrackExtent().first);
    EXPECT_EQ(player.track->last, TrackExtent().last);
    EXPECT_EQ(host->Window()->windowTitle().toStdString(), " MPEG PLAY    " + TrackName());

    form->findChild<QAction*>("mnuViewBitrate")->trigger();
    auto* view = form->findChild<BitrateWindow*>("BitrateView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->windowTitle().endsWith(QString::fromStdString(" (トラック 3)")));
    ASSERT_TRUE(view->SaveCsv((dir / "track.csv").string()));
    BitrateWindow fileView(ui);
    ASSERT_TRUE(fileView.Analyse(extracted));
    ASSERT_TRUE(fileView.SaveCsv((dir / "file.csv").string()));
    EXPECT_EQ(ReadBytes(dir / "track.csv"),
              Replaced(ReadBytes(dir / "file.csv"), extracted, TrackName()));

    player.calls.clear();
    view->openPlaybackAt(TrackName(), 30);
    EXPECT_EQ(player.Count(test::FakePlayer::Call::OpenTrack), 1u);
    EXPECT_EQ(player.position, 30);
    EXPECT_EQ(player.path, bin);

    // A file shown later plays as a file.
    Open(extracted);
    form->findChild<QPushButton*>("PlayFile")->click();
    EXPECT_EQ(player.path, extracted);
    EXPECT_FALSE(player.track);
    // Besides the two exports, only the playback window's settings were written.
    for (const char* written : {"track.csv", "file.csv", "tolvane.ini"})
        std::filesystem::remove(dir / written);
    EXPECT_EQ(test::FolderListing(dir.path()), before);
}

// The GOP analysis offers the image and, given it, reports the shown track as the extracted
// stream's report says, under the track's name.
TEST_F(DiscTrackInPlaceTest, GopAnalysisOfTheImageReportsTheShownTrack) {
    const auto reportOf = [this](const std::string& chosen) {
        ui.fileAnswers = {chosen};
        QTimer::singleShot(0, qApp, [] {
            if (QWidget* window = QApplication::activeModalWidget())
                if (auto* ok = window->findChild<QPushButton*>("ExitSetStart")) ok->click();
        });
        form->findChild<QAction*>("mnuViewGOP")->trigger();
        return ReadBytes(gop->ReportPath());
    };
    Open(extracted);
    const std::string fileReport = reportOf(extracted);
    OpenTrackInPlace();
    ui.dialogs.clear();
    const std::string trackReport = reportOf(sheet);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].fileName, sheet);
    ASSERT_NE(fileReport.find(extracted), std::string::npos);
    EXPECT_EQ(SjisToUtf8(trackReport), Replaced(SjisToUtf8(fileReport), extracted, TrackName()));
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tolvane
