/*
 * Tests the progress window and the DAT-to-MPEG conversion that uses it, from ConvertDatToMpeg up
 * to the menu command Dat2MpgCommand. The conversion disables the owner, sets a wait cursor and
 * shows a ProgressWindow as the owner's child. The progress window's stop button and its close
 * both write -1 into the shared stop flag, and the copy then ends on a pack boundary.
 * ScriptedInteraction records every message, mascot script and dialog as a string in events and
 * hands out queued file answers, so each case compares the whole sequence the user would see.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app/StartUp.h"
#include "dat/ui/DatCommands.h"
#include "support/DatBuilder.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "ui/ProgressWindow.h"
#include "ui/Twips.h"
#include "ui/WindowTitles.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

TEST(ProgressWindow, LayoutTextAndStopRequest) {
    QWidget owner;
    // The window gets the flag by reference and writes into it.
    std::int16_t stopFlag = 0;
    ProgressWindow progress(&owner, stopFlag, QStringLiteral("GOP解析"),
                            QStringLiteral("解析中..."));
    EXPECT_EQ(progress.objectName(), "Progress");
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("GOP解析"));
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::Tool));  // a tool window, not in the taskbar
    EXPECT_FALSE(progress.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(progress.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes keep the window at a fixed size.
    EXPECT_EQ(progress.minimumSize(), progress.maximumSize());
    // Sizes are given in twips and converted per axis with the window's own metrics.
    EXPECT_EQ(progress.width(), TwipsToPixelsX(&progress, 2055));
    auto* percent = progress.findChild<QLabel*>("ProgressPercent");
    auto* stop = progress.findChild<QPushButton*>("StopDat2Mpg");
    ASSERT_TRUE(percent && stop);
    EXPECT_EQ(stop->text(), QStringLiteral("中　　止"));
    EXPECT_EQ(stop->geometry(),
              QRect(TwipsToPixelsX(&progress, 960), TwipsToPixelsY(&progress, 600),
                    TwipsToPixelsX(&progress, 975), TwipsToPixelsY(&progress, 375)));
    // The percent label stays empty until the first ShowFraction.
    EXPECT_EQ(percent->text(), "");

    // A fraction shows as a percentage with two decimals after the prefix: 0.123456 gives 12.35%.
    // Values over 1 are not clamped, so 2325/2324 ≈ 1.00043 gives 100.04%.
    const std::pair<double, const char*> fractions[] = {{0, "解析中...0.00%"},
                                                        {0.123456, "解析中...12.35%"},
                                                        {1, "解析中...100.00%"},
                                                        {2325.0 / 2324, "解析中...100.04%"}};
    for (const auto& [fraction, text] : fractions) {
        progress.ShowFraction(fraction);
        EXPECT_EQ(percent->text().toStdString(), text);
    }

    stop->click();
    EXPECT_EQ(stopFlag, -1);
    // The flag is reset so that the close below is seen to set -1 on its own.
    stopFlag = 0;
    progress.ShowOverOwner();
    progress.close();  // the close box, or the operation closing it at its end
    EXPECT_EQ(stopFlag, -1);
}

class DatConversionWindowTest : public ::testing::Test {
  protected:
    TempDir dir;
    QWidget mainWindow;
    // Starts at 5 rather than 0, so the check inside the timer can show that the conversion sets
    // the flag to 0 before it copies.
    std::int16_t stopFlag = 5;
    ScriptedInteraction ui;

    void SetUp() override {
        // A title other than the standard one, so the test can see the conversion put the standard
        // title back when it is done.
        mainWindow.setWindowTitle("something else");
        mainWindow.resize(400, 300);
        mainWindow.show();
    }
    std::string Path(const char* name) { return (dir / name).string(); }
};

TEST_F(DatConversionWindowTest, StopButtonStopsALargeConversionAfterWholePacks) {
    // 4000 packs, enough for the copy to still be running when the queued timer first fires.
    WriteBytes(dir / "big.DAT", DatFile(NumberedPacks(4000)));
    bool checked = false;
    QTimer::singleShot(0, [&] {
        // Runs while the packs are copied, at the first time window events are let run.
        checked = true;
        auto* progress = mainWindow.findChild<ProgressWindow*>("Progress");
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("DAT→MPEG変換"));
        EXPECT_FALSE(mainWindow.isEnabled());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The fixture's 5 has been replaced with 0 by the time packs are copied.
        EXPECT_EQ(stopFlag, 0);
        auto* stop = progress->findChild<QPushButton*>("StopDat2Mpg");
        EXPECT_TRUE(stop->isEnabled());
        stop->click();
    });
    // Stopping is not a failure: the call returns true and keeps what it copied.
    EXPECT_TRUE(ConvertDatToMpeg(&mainWindow, stopFlag, ui, Path("big.DAT"), Path("big.mpg")));
    EXPECT_TRUE(checked);
    const auto size = std::filesystem::file_size(dir / "big.mpg");
    // The output is a whole number of 2324-byte packs, more than none and fewer than all 4000, and
    // it matches the start of the source's packs byte for byte.
    EXPECT_EQ(size % 2324, 0u);
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, 4000u * 2324);
    EXPECT_EQ(ReadBytes(dir / "big.mpg"), Joined(NumberedPacks(4000)).substr(0, size));

    // Afterwards: the main window usable under its standard title, the progress window gone.
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(mainWindow.windowTitle().toStdString(), kStandardTitle);
    EXPECT_EQ(mainWindow.findChild<ProgressWindow*>("Progress"), nullptr);
    // The wait cursor set for the run has been removed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(stopFlag, -1);  // closing the progress window asks to stop
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(DatConversionWindowTest, ClosingTheProgressWindowStopsToo) {
    WriteBytes(dir / "big.DAT", DatFile(NumberedPacks(3000)));
    // Closes the window instead of clicking stop; the close writes the same -1.
    QTimer::singleShot(0, [&] { mainWindow.findChild<ProgressWindow*>("Progress")->close(); });
    EXPECT_TRUE(ConvertDatToMpeg(&mainWindow, stopFlag, ui, Path("big.DAT"), Path("big.mpg")));
    // Fewer bytes than all 3000 packs shows that the close stopped the copy.
    EXPECT_LT(std::filesystem::file_size(dir / "big.mpg"), 3000u * 2324);
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(DatConversionWindowTest, RefusalsAndFailuresAreTold) {
    WriteBytes(dir / "a.DAT", DatFile(NumberedPacks(2)));
    // Each case pairs a target with whether the mascot is up and the single event expected: the
    // same text either in a message box or in a script. The mascot's write-failure script carries
    // a second remark after the first.
    const struct {
        std::string target;
        bool mascot;
        std::string event;
    } cases[] = {
        {Path("a.DAT"), false, "message: 変換元のDATファイルには出力できません。"},
        {Path("a.DAT"), true, "script: \\h\\s[0]変換元のDATファイルには出力できません。"},
        {Path("none/x.mpg"), false, "message: ファイルの書き込みに失敗しました。"},
        {Path("none/x.mpg"), true,
         "script: "
         "\\h\\s[0]ファイルの書き込みに失敗しました。\\u\\s[10]ディスクの空き容量が足りないかも。"},
    };
    for (const auto& c : cases) {
        ui.events.clear();
        ui.mascotAvailable = c.mascot;
        // A target equal to the source is refused, and a target in a folder that does not exist
        // fails to write; both return false.
        EXPECT_FALSE(ConvertDatToMpeg(&mainWindow, stopFlag, ui, Path("a.DAT"), c.target));
        EXPECT_EQ(ui.events, std::vector<std::string>{c.event});
        // The owner is usable again after every failure too.
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

// A source without any pack is a failure told like the others, which leaves an existing target
// alone; a last pack cut off by the end of the file is told after the conversion that kept it.
TEST_F(DatConversionWindowTest, NoPackFailsAndACutOffPackIsTold) {
    // The first 2321 bytes of a 2324-byte pack, three bytes short.
    const std::string cut = NumberedPack(7).substr(0, 2321);
    // A DAT header with no pack after it.
    WriteBytes(dir / "none.DAT", DatHeader(0));
    WriteBytes(dir / "cut.DAT", DatFile(NumberedPacks(1, false), 0) + cut);
    for (const bool mascot : {false, true}) {
        SCOPED_TRACE(mascot ? "mascot" : "message box");
        ui.mascotAvailable = mascot;
        ui.events.clear();
        // An existing target with known content, so the test can see the no-pack failure leave it
        // untouched.
        WriteBytes(dir / "out.mpg", "earlier");
        EXPECT_FALSE(
            ConvertDatToMpeg(&mainWindow, stopFlag, ui, Path("none.DAT"), Path("out.mpg")));
        EXPECT_EQ(ui.events, std::vector<std::string>{
                                 mascot ? "script: \\h\\s[0]DATファイルにMPEGのパックがありません。"
                                        : "message: DATファイルにMPEGのパックがありません。"});
        EXPECT_EQ(ReadBytes(dir / "out.mpg"), "earlier");
        EXPECT_TRUE(mainWindow.isEnabled());

        ui.events.clear();
        EXPECT_TRUE(ConvertDatToMpeg(&mainWindow, stopFlag, ui, Path("cut.DAT"), Path("out.mpg")));
        const std::string told =
            "最後のパックが途中で切れていたため、読めた分だけを書き出しました。";
        EXPECT_EQ(ui.events, std::vector<std::string>{mascot ? "script: \\h\\s[0]" + told
                                                             : "message: " + told});
        // All of pack 0 and the cut part of pack 7 are written: the short last pack is kept, not
        // dropped.
        EXPECT_TRUE(ReadBytes(dir / "out.mpg") == NumberedPack(0) + cut);
    }
}

TEST_F(DatConversionWindowTest, MenuCommandDialogsAndChecks) {
    WriteBytes(dir / "clip.dat", ReadBytes(Fixture("ffmpeg-ntsc-vcd.DAT")));
    // The string is split after each byte escape because a following hex letter, such as the C of
    // CDXA, would otherwise be read as part of the escape. The s suffix makes the whole literal a
    // std::string.
    WriteBytes(dir / "short.DAT",
               "RIFF\x10\x20\x30\x40"
               "CDXAfm"s);
    WriteBytes(dir / "wave.DAT",
               "RIFF\x10\x20\x30\x40"
               "WAVEfmt data"s);
    // The mascot's prompt, then the open and save dialogs by title, as ScriptedInteraction records
    // them.
    const std::string choose = "script: \\h\\s[0]Video-CDのDATファイルを選択してください。";
    const std::string open = "open: Video-CDのDATファイルを選択してください。";
    const std::string save = "save: 出力するMPEGファイルの名前を指定してください。";
    const struct {
        const char* name;
        bool mascot;
        std::vector<std::optional<std::string>> answers;
        std::vector<std::string> events;
        std::string dialogName;  // the name the shared dialog holds afterwards
    } cases[] = {
        {"source cancelled", true, {}, {choose, open}, ""},
        {"too short",
         true,
         {Path("short.DAT")},
         {choose, open, "message: ファイル名が不正です。"},
         Path("short.DAT")},
        {"missing",
         false,
         {Path("none.DAT")},
         {open, "message: ファイル名が不正です。"},
         Path("none.DAT")},
        {"not a DAT file",
         false,
         {Path("wave.DAT")},
         {open, "message: ファイルの形式が違います。"},
         Path("wave.DAT")},
        {"not a DAT file, mascot",
         true,
         {Path("wave.DAT")},
         {choose, open, "script: \\h\\s[0]ファイルの形式が違います。"},
         Path("wave.DAT")},
        {"target cancelled",
         false,
         {Path("clip.dat"), std::nullopt},
         {open, save},
         Path("clip.dat")},
        {"empty target", false, {Path("clip.dat"), ""}, {open, save}, Path("clip.dat")},
        {"converted", false, {Path("clip.dat"), Path("clip.MPG")}, {open, save}, Path("clip.MPG")},
    };
    // A file too short to read is told in a message box even when the mascot is up, while a wrong
    // format goes to the mascot when it is up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        ui.dialogs.clear();
        ui.mascotAvailable = c.mascot;
        // Answers are used in order, first by the source dialog and then by the target dialog;
        // nullopt stands for a cancelled dialog.
        ui.fileAnswers.assign(c.answers.begin(), c.answers.end());
        // Starts with a name from an earlier use, so the test can see it emptied before the source
        // dialog and replaced afterwards.
        std::string dialogFileName = "last.mpg";
        Dat2MpgCommand(&mainWindow, stopFlag, ui, dialogFileName);
        EXPECT_EQ(ui.events, c.events);
        ASSERT_FALSE(ui.dialogs.empty());
        const FileDialogRequest& source = ui.dialogs[0];
        EXPECT_EQ(source.fileName, "");  // the shared dialog's name is cleared
        EXPECT_EQ(source.filter, "DATファイル (*.DAT)|*.DAT");
        EXPECT_EQ(source.defaultExtension, ".DAT");
        EXPECT_TRUE(source.fileMustExist);
        EXPECT_FALSE(source.overwritePrompt || source.createPrompt);
        // The target dialog appears only after a readable DAT source was chosen.
        if (ui.dialogs.size() > 1) {
            const FileDialogRequest& target = ui.dialogs[1];
            EXPECT_EQ(target.fileName, Path("clip"));  // ".dat" in any case is taken off
            EXPECT_EQ(target.filter, "MPEGファイル (*.MPG)|*.MPG");
            EXPECT_EQ(target.defaultExtension, ".MPG");
            EXPECT_TRUE(target.overwritePrompt && target.createPrompt && !target.fileMustExist);
        }
        // The shared name ends as the last name chosen: empty after a cancelled source, the source
        // path after a cancelled or empty target, and the target after a conversion.
        EXPECT_EQ(dialogFileName, c.dialogName);
    }
    // Only the converted case writes clip.MPG, and its bytes equal the matching MPEG fixture.
    EXPECT_EQ(ReadBytes(dir / "clip.MPG"), ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    EXPECT_TRUE(mainWindow.isEnabled());
}

}  // namespace
}  // namespace tolvane
