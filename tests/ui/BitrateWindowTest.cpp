// The bit-rate window on the high-rate fixture, offscreen: its graphs, the hover, the click into
// the playback window, the keys, the exports and a file that cannot be read.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "bitrate/ui/BitrateWindow.h"
#include "bitrate/ui/PlotLibrary.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// Spacing of the fixture pictures' decode times, 1001/30000 ≈ 0.03337 s. Picture n sits at n ×
// kPeriod on the time axis, so picture 3 falls at about 0.1001 s.
constexpr double kPeriod = 1001.0 / 30000.0;

// Linear search over the plot's graphs by legend name. The first match is returned, or nullptr
// when no graph carries the name, which the ASSERT_NE checks rely on.
QCPGraph* GraphNamed(QCustomPlot* plot, const QString& name) {
    for (int i = 0; i < plot->graphCount(); ++i)
        if (plot->graph(i)->name() == name) return plot->graph(i);
    return nullptr;
}

TEST(BitrateWindow, DrawsRatesSizesAndTheBufferWithItsViolations) {
    test::ScriptedInteraction ui;
    BitrateWindow window(ui);
    // The graphs exist only after a successful Analyse, so a failure stops the test before any
    // lookup runs on an empty plot.
    ASSERT_TRUE(window.Analyse(test::Fixture("highq-underflow.mpg").string()));
    QCustomPlot* plot = window.findChild<QCustomPlot*>("BitratePlot");
    ASSERT_NE(plot, nullptr);
    // One I and fourteen P pictures, each an impulse at its decode time.
    ASSERT_NE(GraphNamed(plot, "Iピクチャ"), nullptr);
    // Each count is the number of data points in one graph, one per picture of that type: 1 + 14 +
    // 0 gives the 15 pictures that the CSV export also lists.
    EXPECT_EQ(GraphNamed(plot, "Iピクチャ")->data()->size(), 1);
    EXPECT_EQ(GraphNamed(plot, "Pピクチャ")->data()->size(), 14);
    EXPECT_EQ(GraphNamed(plot, "Bピクチャ")->data()->size(), 0);
    // The stated rate as a line at 1,150 kbit/s; every underflow marked.
    ASSERT_NE(GraphNamed(plot, "ヘッダのビットレート"), nullptr);
    // The header-rate graph holds its value in kbit/s, so a stated rate of 1,150,000 bit/s reads
    // back as 1150.
    EXPECT_DOUBLE_EQ(GraphNamed(plot, "ヘッダのビットレート")->data()->at(0)->value, 1150);
    EXPECT_EQ(GraphNamed(plot, "違反")->data()->size(), 12);
    EXPECT_DOUBLE_EQ(GraphNamed(plot, "バッファサイズ")->data()->at(0)->value, 40960);
    // The summary names picture 3 with its time rounded to three places, consistent with 3 ×
    // kPeriod ≈ 0.1001 s.
    EXPECT_NE(window.findChild<QLabel*>("BitrateSummary")->text().indexOf("ピクチャ 3 (0.100秒)"),
              -1);
}

TEST(BitrateWindow, HoverClickAndKeysFollowThePointer) {
    test::ScriptedInteraction ui;
    BitrateWindow window(ui);
    // A fixed size and a wait for exposure give the axes real pixel extents; without them
    // coordToPixel below would map onto a layout that has not been done.
    window.resize(900, 600);
    ASSERT_TRUE(window.Analyse(test::Fixture("ffmpeg-bframes-vcd.mpg").string()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::pair<std::string, std::int32_t>> opened;
    // Stands in for opening the playback window: every call is recorded, so both the path and the
    // frame number can be checked.
    window.openPlaybackAt = [&](const std::string& path, std::int32_t frame) {
        opened.emplace_back(path, frame);
    };
    QCustomPlot* plot = window.Plot();
    QCPAxis* time = plot->axisRect(0)->axis(QCPAxis::atBottom);
    // The pointer sits at the vertical middle of the first axis rect, the rate row, so only its x
    // coordinate decides which picture is hit.
    const int y = plot->axisRect(0)->center().y();
    // Decode picture 1 of IBBP… coding is the P picture shown third (display frame 3).
    const QPoint at(static_cast<int>(time->coordToPixel(1 * kPeriod)), y);
    // The hover label is read straight after the move, so the window must update it while handling
    // the move event.
    QTest::mouseMove(plot, at);
    const QString hover = window.findChild<QLabel*>("BitrateHover")->text();
    EXPECT_NE(hover.indexOf("ピクチャ 1 (表示フレーム 3)"), -1) << hover.toStdString();
    EXPECT_NE(hover.indexOf("タイプ P"), -1);
    // A click at the same point hands openPlaybackAt the display frame, not the decode index:
    // decode picture 1 opens frame 3.
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, 3);

    // The full width is kept so the test can check that Plus zooms to 80% of it and that Home
    // restores it.
    const double whole = time->range().size();
    QTest::keyClick(&window, Qt::Key_Plus);
    EXPECT_NEAR(time->range().size(), whole * 0.8, 1e-9);
    const double lower = time->range().lower;
    // Right pans forward: the lower bound rises while the width stays at the zoomed size.
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_GT(time->range().lower, lower);
    EXPECT_DOUBLE_EQ(plot->axisRect(1)->axis(QCPAxis::atBottom)->range().lower,
                     time->range().lower);  // the buffer's row follows
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_NEAR(time->range().size(), whole, 1e-9);
}

TEST(BitrateWindow, ExportsPngAndCsvAndRefusesUnreadableFiles) {
    test::TempDir dir;
    test::ScriptedInteraction ui;
    BitrateWindow window(ui);
    ASSERT_TRUE(window.Analyse(test::Fixture("highq-underflow.mpg").string()));
    // fileAnswers queues the path that the next save dialog answers with, so each button click is
    // preceded by its own answer.
    ui.fileAnswers.push_back((dir / "graph.png").string());
    window.findChild<QPushButton*>("SavePngButton")->click();
    // A PNG file starts with byte 0x89 followed by "PNG", the first four bytes of its signature.
    EXPECT_EQ(test::ReadBytes(dir / "graph.png").substr(0, 4), "\x89PNG");
    ui.fileAnswers.push_back((dir / "table.csv").string());
    window.findChild<QPushButton*>("SaveCsvButton")->click();
    const std::string csv = test::ReadBytes(dir / "table.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 16);  // the header and 15 pictures
    EXPECT_NE(csv.find(",P,"), std::string::npos);
    // The folder holds exactly the two requested files and nothing else.
    EXPECT_EQ(test::FolderListing(dir.path()),
              (std::vector<std::string>{"graph.png", "table.csv"}));
    EXPECT_TRUE(ui.messages.empty());

    // A path that does not exist makes Analyse return false and report exactly one message, the
    // invalid-file-name text.
    EXPECT_FALSE(window.Analyse((dir / "missing.mpg").string()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "ファイル名が不正です。");
}

}  // namespace
}  // namespace tolvane
