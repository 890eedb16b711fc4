// The main window with its frame count beside its own thread, over a walk slowed at a seam: the
// walk waits at each block until the test lets it go on.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "analysis/FrameCount.h"
#include "analysis/notices/OpenNotices.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/FixedRandom.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The walk of CountFramesByWalk in blocks of 4 KiB, held before each block beyond the number the
// test allows; a stop of the window's count still ends it at once.
class SlowedWalk {
  public:
    FrameCounter Counter() {
        return [this](const std::string& path, ProgressObserver& progress) {
            Gate gate(*this, progress);
            return CountFramesByWalk(path, &gate, 4096);
        };
    }
    // Each count may read this many blocks.
    void Allow(int blocks) {
        const std::lock_guard lock(mutex_);
        allowed_ = blocks;
        changed_.notify_all();
    }
    void AllowAll() { Allow(INT_MAX); }

  private:
    class Gate : public ProgressObserver {
      public:
        Gate(SlowedWalk& walk, ProgressObserver& window) : walk_(walk), window_(window) {}
        bool Progressed(std::uint64_t done, std::uint64_t total) override {
            ++reached_;
            std::unique_lock lock(walk_.mutex_);
            while (reached_ > walk_.allowed_) {
                lock.unlock();
                if (!window_.Progressed(done, total)) return false;
                lock.lock();
                walk_.changed_.wait_for(lock, std::chrono::milliseconds(1));
            }
            lock.unlock();
            return window_.Progressed(done, total);
        }

      private:
        SlowedWalk& walk_;
        ProgressObserver& window_;
        int reached_ = 0;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    int allowed_ = 0;
};

class MainFormCountTest : public ::testing::Test {
  protected:
    TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;  // never asked: the walk counts
    MediaCommands media{service};
    test::FixedRandom random;
    SlowedWalk walk;
    std::unique_ptr<MainForm> form;
    int plays = 0;

    void SetUp() override {
        form = std::make_unique<MainForm>(state, settings, ui, media, random);
        form->Load();
        form->CountInBackground(walk.Counter());
        form->hooks.onPlayFile = [this] { ++plays; };
    }

    std::string TextOf(const char* name) {
        if (auto* edit = form->findChild<QLineEdit*>(name)) return edit->text().toStdString();
        if (auto* label = form->findChild<QLabel*>(name)) return label->text().toStdString();
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    bool ExportEnabled() { return form->findChild<QAction*>("mnuTxtOutput")->isEnabled(); }
    std::string Copy(const char* fixture, const std::string& name) {
        const auto path = dir / name;
        WriteBytes(path, ReadBytes(test::Fixture(fixture)));
        return path.string();
    }
    void Open(const std::string& path) { form->HandleDroppedFiles({QString::fromStdString(path)}); }
    bool WaitForTheCount() {
        return QTest::qWaitFor([this] { return !form->Counting(); }, 10000);
    }
    // The three fields of the count.
    void ExpectCountFields(const std::string& frames, const std::string& time,
                           const std::string& estimate) {
        EXPECT_EQ(TextOf("NumberOfFrames"), frames);
        EXPECT_EQ(TextOf("NumberOfTimes"), time);
        EXPECT_EQ(TextOf("VideoBitRateCalc"), estimate);
    }
};

// The percentage that the count's fields show, or -1.
int ShownPercent(const std::string& text) {
    const auto match =
        QRegularExpression(QStringLiteral("^計数中 (\\d+)%$")).match(QString::fromStdString(text));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_F(MainFormCountTest, HeadersAtOnceProgressWhileCountingAStopByAnotherFileAndTheCount) {
    const std::string first = Copy("film-23976-mono.mpg", "first.mpg");  // 24 pictures
    Open(first);
    // Everything the headers say is shown before a block of the walk was read.
    AnalyseOptions headersOnly;
    headersOnly.countFrames = false;
    const FileAnalysis headers = AnalyseMpegFile(first, media, headersOnly);
    EXPECT_EQ(state.CurrentInfo, headers.info);
    EXPECT_EQ(TextOf("FrameWidth"), "176");
    EXPECT_EQ(TextOf("FrameHeight"), "120");
    EXPECT_EQ(TextOf("VideoPackSize"), "2048");
    EXPECT_TRUE(form->Counting());
    ExpectCountFields("計数中 0%", "計数中 0%", "計数中 0%");
    EXPECT_FALSE(ExportEnabled());
    form->findChild<QPushButton*>("PlayFile")->click();
    EXPECT_EQ(plays, 0);  // waits for the count

    walk.Allow(4);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ShownPercent(TextOf("NumberOfFrames")) > 0; }));
    const int percent = ShownPercent(TextOf("NumberOfFrames"));
    EXPECT_LT(percent, 100);
    EXPECT_EQ(ShownPercent(TextOf("NumberOfTimes")), percent);
    EXPECT_EQ(ShownPercent(TextOf("VideoBitRateCalc")), percent);

    // Another file while the first is counted: the first count ends and nothing of it is shown,
    // its play included.
    walk.Allow(0);
    const std::string second = Copy("ffmpeg-ntsc-vcd.mpg", "second.mpg");  // 60 pictures
    Open(second);
    EXPECT_TRUE(form->Counting());
    QTest::qWait(0);
    ExpectCountFields("計数中 0%", "計数中 0%", "計数中 0%");
    walk.AllowAll();
    ASSERT_TRUE(WaitForTheCount());
    QTest::qWait(0);

    MpvMediaService mpv;
    MediaCommands realMedia(mpv);
    test::ScriptedInteraction quiet;
    const FileAnalysis expected = AnalyseFile(second, realMedia, quiet);
    ASSERT_EQ(expected.frameCountText, "60");
    ExpectCountFields("60", expected.playTimeText, expected.estimatedVideoBitRate);
    EXPECT_EQ(state.CurrentInfo, expected.info);
    EXPECT_EQ(state.ReportText, expected.reportText);
    EXPECT_TRUE(ExportEnabled());
    EXPECT_EQ(plays, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(service.commands.empty());
}

TEST_F(MainFormCountTest, PlayAfterAnalysisWaitsForTheCountAndEscStopsIt) {
    form->findChild<QAction*>("mnuSettingsPlay")->trigger();
    Open(Copy("film-23976-mono.mpg", "a.mpg"));
    EXPECT_EQ(plays, 0);
    walk.AllowAll();
    ASSERT_TRUE(WaitForTheCount());
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(TextOf("NumberOfFrames"), "24");
    EXPECT_EQ(TextOf("NumberOfTimes"), "1.00");

    walk.Allow(1);
    Open(Copy("pal-25.mpg", "b.mpg"));
    EXPECT_TRUE(form->Counting());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->Counting());
    walk.AllowAll();
    QTest::qWait(0);
    ExpectCountFields("", "", "");
    EXPECT_FALSE(ExportEnabled());
    EXPECT_EQ(plays, 1);  // the play waited for a count that was stopped
    // The play button now plays at once.
    form->findChild<QPushButton*>("PlayFile")->click();
    EXPECT_EQ(plays, 2);
    EXPECT_TRUE(ui.messages.empty());
}

// A file that vanishes during its count gives the failure of a count that cannot be had.
TEST_F(MainFormCountTest, AFileRemovedDuringItsCountIsTheFrameCountFailure) {
    walk.Allow(2);
    const std::string path = Copy("mplex-vcd.mpg", "gone.mpg");
    Open(path);
    EXPECT_EQ(TextOf("VideoPackSize"), "2324");
    std::filesystem::remove(path);
    walk.AllowAll();
    ASSERT_TRUE(WaitForTheCount());
    ExpectCountFields("0", "0.00", "0");
    EXPECT_EQ(ui.messages, std::vector<std::string>{messages::kFrameCountFailed});
    EXPECT_TRUE(ExportEnabled());
    EXPECT_EQ(state.CurrentInfo.FrameCount, 0);
}

// Closing the window stops the count at once.
TEST_F(MainFormCountTest, ClosingTheWindowStopsTheCount) {
    Open(Copy("mplex-vcd.mpg", "c.mpg"));
    ASSERT_TRUE(form->Counting());
    form->close();
    EXPECT_FALSE(form->Counting());
    form.reset();
}

}  // namespace
}  // namespace tolvane
