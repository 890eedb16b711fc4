// The main window's side of the playback window: the play button and Ctrl+P, playing after an
// analysis, closing before every analysis and at unload, the always-on-top option, and the remark
// on a failed rewrite or restore while the window is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/BitrateHooks.h"
#include "app/ui/MainForm.h"
#include "app/ui/PlaybackHooks.h"
#include "bitrate/ui/BitrateWindow.h"
#include "common/Sjis.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/FakePlayer.h"
#include "support/FixedRandom.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class MainFormPlaybackTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;
    MediaCommands media{service};  // the scanner's
    test::FakePlayer player;       // the playback window's
    test::FixedRandom random;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<PlaybackWindowHost> host;
    std::string timeFormat;
    std::string clip;

    void SetUp() override {
        service.fallback = [this](const std::string& c) -> test::FakeMediaService::Answer {
            if (c.starts_with("set mpeg time format ")) timeFormat = c.substr(21);
            if (c == "status mpeg length") return {0, timeFormat == "frames" ? "60" : "2002"};
            return {};
        };
        clip = (dir / "clip.mpg").string();
        WriteBytes(clip, ReadBytes(test::Fixture("ffmpeg-ntsc-vcd.mpg")));
    }
    void TearDown() override {
        host.reset();
        form.reset();
    }

    MainForm& Loaded() {
        form = std::make_unique<MainForm>(state, settings, ui, media, random);
        host = std::make_unique<PlaybackWindowHost>(
            PlaybackEnvironmentOf(*form, settings, state, player, {}), ui);
        ConnectPlaybackWindow(*form, *host);
        form->Load();
        form->show();
        return *form;
    }
    void Open(const std::string& path) { form->HandleDroppedFiles({QString::fromStdString(path)}); }
    void Click(const char* name) { form->findChild<QPushButton*>(name)->click(); }
    QAction* Action(const char* name) { return form->findChild<QAction*>(name); }
    std::size_t Count(const std::string& command) {
        return static_cast<std::size_t>(
            std::count(service.commands.begin(), service.commands.end(), command));
    }
    bool Playing() const { return player.open && player.state == PlayerState::Playing; }
};

TEST_F(MainFormPlaybackTest, PlayButtonAndCtrlPOpenTheShownFile) {
    Loaded();
    Click("PlayFile");  // no file yet: nothing
    EXPECT_FALSE(host->IsShown());
    EXPECT_TRUE(player.calls.empty());

    Open(clip);
    Click("PlayFile");
    ASSERT_TRUE(host->IsShown());
    EXPECT_EQ(player.path, clip);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(host->Window()->windowTitle().toStdString(), " MPEG PLAY    " + clip);

    // Ctrl+P closes the open window (its settings saved) and opens it again.
    EXPECT_EQ(Action("mnuFilePlay")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    player.calls.clear();
    Action("mnuFilePlay")->trigger();
    ASSERT_GE(player.calls.size(), 2u);
    EXPECT_EQ(player.calls[0], test::FakePlayer::Call::Close);
    EXPECT_EQ(player.calls[1], test::FakePlayer::Call::Open);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(host->IsShown());
    EXPECT_NE(SjisToUtf8(ReadBytes(dir / "tolvane.ini")).find("[Play]"), std::string::npos);
}

TEST_F(MainFormPlaybackTest, AnalysisClosesThePlaybackFirstAndMayPlayAfterIt) {
    Loaded();
    Open(clip);
    Click("PlayFile");
    ASSERT_TRUE(host->IsShown());
    // Opening a file closes the window, and its media, before the scanner looks at the file.
    service.commands.clear();
    Open(clip);
    EXPECT_FALSE(host->IsShown());
    EXPECT_FALSE(player.open);
    EXPECT_EQ(Count("open \"" + clip + "\" alias mpeg"), 1u);  // the scanner's

    // With the option on, the opened file plays once it is analysed.
    Action("mnuSettingsPlay")->trigger();
    Open(clip);
    EXPECT_TRUE(host->IsShown());
    EXPECT_TRUE(Playing());
}

TEST_F(MainFormPlaybackTest, CommandLineFileWithPlayAfterAnalysis) {
    WriteBytes(dir / "tolvane.ini",
               "[Main]\r\nOpenAfterPlay=True\r\nPlayDialogAlwaysFront=True\r\n");
    state.CommandLine = clip;
    Loaded();
    ASSERT_TRUE(host->IsShown());
    EXPECT_TRUE(host->Window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainFormPlaybackTest, AlwaysOnTopFollowsTheOptionAtOnce) {
    Loaded();
    Open(clip);
    Click("PlayFile");
    QWindow* window = host->Window()->windowHandle();
    EXPECT_FALSE(window->flags() & Qt::WindowStaysOnTopHint);
    const QRect before = host->Window()->geometry();
    ui.mascotAvailable = true;
    Action("mnuSettingsPlayFront")->trigger();
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(host->Window()->geometry(), before);  // neither moved nor sized
    EXPECT_TRUE(host->Window()->isVisible());
    EXPECT_EQ(ui.scripts, (std::vector<std::string>{
                              "\\h\\s[0]再生ウィンドウを常に手前に表示するように設定しました。"}));
    Action("mnuSettingsPlayFront")->trigger();
    EXPECT_FALSE(window->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(ui.scripts.size(), 1u);
}

TEST_F(MainFormPlaybackTest, UnloadClosesThePlaybackAndItsSettingsAreWritten) {
    Loaded();
    Open(clip);
    Click("PlayFile");
    service.commands.clear();
    form->close();
    EXPECT_FALSE(host->IsShown());
    EXPECT_FALSE(player.open);
    EXPECT_TRUE(service.commands.empty());
    const std::string ini = SjisToUtf8(ReadBytes(dir / "tolvane.ini"));
    EXPECT_LT(ini.find("[Play]"), ini.find("[Main]"));
}

TEST_F(MainFormPlaybackTest, FailedRewriteAndRestoreWhilePlayingSayWhy) {
    Loaded();
    Open(clip);
    Click("PlayFile");
    ASSERT_TRUE(host->IsShown());
    ui.mascotAvailable = true;
    Click("WriteInfo");  // writes the recovery file, then the stream
    ASSERT_TRUE(std::filesystem::exists(dir / "clip.TVN"));
    // The stream goes away under the playing window: writing it fails.
    std::filesystem::remove(clip);
    ui.scripts.clear();
    Click("WriteInfo");
    ASSERT_FALSE(ui.scripts.empty());
    EXPECT_NE(ui.scripts.back().find("\\u\\s[10]再生中は、書き換えできないやね。\\n\\n"),
              std::string::npos)
        << ui.scripts.back();
    ui.scripts.clear();
    Click("Recovery");
    ASSERT_FALSE(ui.scripts.empty());
    EXPECT_NE(ui.scripts.back().find("\\u\\s[10]\\w8再生中は、書き換えできないやね。"),
              std::string::npos)
        << ui.scripts.back();

    // Without the window the remark is not there.
    host->Close();
    ui.scripts.clear();
    Click("Recovery");
    ASSERT_FALSE(ui.scripts.empty());
    EXPECT_EQ(ui.scripts.back().find("再生中"), std::string::npos);
}

// The bit-rate window opens on the shown file from its menu item, and a click in its graph opens
// the playback window paused at the picture's frame.
TEST_F(MainFormPlaybackTest, BitrateWindowOpensOnTheShownFileAndPlaysFromAPicture) {
    Loaded();
    ConnectBitrateWindow(*form, *host, ui);
    Open(clip);
    Action("mnuViewBitrate")->trigger();
    auto* window = form->findChild<BitrateWindow*>("BitrateView");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().endsWith("clip.mpg"));
    ASSERT_TRUE(window->openPlaybackAt);
    window->openPlaybackAt(clip, 30);
    ASSERT_NE(host->Window(), nullptr);
    EXPECT_TRUE(host->IsShown());
    EXPECT_EQ(player.position, 30);
    EXPECT_EQ(player.state, PlayerState::Paused);
    EXPECT_EQ(host->Window()->findChild<QLabel*>("CurrentFrame")->text(), "30");
    EXPECT_FALSE(host->Window()->Transport().IsPlaying());
}

}  // namespace
}  // namespace tolvane
