/*
 * Drives the batch rewrite window through its named child widgets. It checks the captions, default
 * options and mascot hint. It then drops files onto the list, runs the rewrite, and checks the
 * error log, the rewritten file and its .TVN file. Files arrive through drag-and-drop events sent
 * straight to the list's viewport.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "editing/ui/BatchRewriteDialog.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Fails the test, naming the widget, when the widget is missing, but still returns the null
// pointer.
template <typename T>
T* Find(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void DropFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    // The enter event comes before the drop, as in a real drag. Both carry the same MIME data,
    // which holds one file URL for each path.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST(WriteAllWindow, OpensWithItsCaptionOptionsCheckedAndTheMascotHint) {
    test::ScriptedInteraction ui;
    ui.mascotAvailable = true;
    BatchRewriteDialog* window = OpenBatchWindow(ui, StartUpFieldValues, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tolvane    一括処理"));
    EXPECT_EQ(window->errLog()->windowTitle(), QStringLiteral("Tolvane    一括処理　エラーログ"));
    for (const char* name : {"WriteRecoveryFile", "FalseVBV", "FalseFrameRate", "FalseAudioMode"})
        EXPECT_TRUE(Find<QCheckBox>(window, name)->isChecked()) << name;
    ASSERT_EQ(ui.scripts.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks that the script begins with
    // the hint.
    EXPECT_EQ(ui.scripts[0].rfind(
                  "\\h\\s[0]リストボックスに書き換えたいファイルをDrag&Dropしてください。", 0),
              0u);
    // Both windows are fixed tool windows.
    for (QWidget* w : {static_cast<QWidget*>(window), static_cast<QWidget*>(window->errLog())})
        EXPECT_EQ(w->minimumSize(), w->maximumSize()) << w->objectName().toStdString();

    // The menu item clicked again while the window is open: the same window, and the hint again.
    window->findChild<QCheckBox*>("FalseVBV")->setChecked(false);
    // Passing the open window makes OpenBatchWindow return it instead of a new one. The box left
    // unchecked shows the window's state is kept, and the second script shows the hint is sent
    // again.
    EXPECT_EQ(OpenBatchWindow(ui, StartUpFieldValues, nullptr, window), window);
    EXPECT_FALSE(window->findChild<QCheckBox*>("FalseVBV")->isChecked());
    EXPECT_EQ(ui.scripts.size(), 2u);
    window->close();
}

TEST(WriteAllWindow, DropsRunAndLogOneEntryForEachBadFile) {
    TempDir dir;
    test::SyntheticStreamOptions options;
    options.sequenceBytes[3] = 0x33;  // 25 frames/s, which the batch makes 29.97
    const auto stream = test::BuildSyntheticStream(options);
    WriteBytes(dir / "good.mpg", stream.bytes);
    // A RIFF header with CDXA in it. The list takes this file, but rewriting it fails, which gives
    // the single log entry.
    WriteBytes(dir / "riff.dat", std::string("RIFF....CDXAfmt ") + std::string(100, '\0'));
    WriteBytes(dir / "empty.mpg", "");
    std::filesystem::create_directory(dir / "folder");

    test::ScriptedInteraction ui;
    auto* window = new BatchRewriteDialog(ui, StartUpFieldValues, nullptr);
    window->show();
    auto* list = Find<QListWidget>(window, "MpegFileList");
    // The empty file and the folder are dropped together with the two usable files, in this order.
    DropFiles(list->viewport(), {QString::fromStdString((dir / "good.mpg").string()),
                                 QString::fromStdString((dir / "empty.mpg").string()),
                                 QString::fromStdString((dir / "folder").string()),
                                 QString::fromStdString((dir / "riff.dat").string())});
    ASSERT_EQ(list->count(), 2);  // the empty file and the folder are skipped
    EXPECT_EQ(list->item(0)->text().toStdString(), (dir / "good.mpg").string());

    Find<QPushButton>(window, "WriteInfo")->click();
    EXPECT_TRUE(window->errLog()->isVisible());
    auto* log = Find<QListWidget>(window->errLog(), "Log");
    ASSERT_EQ(log->count(), 1);
    EXPECT_EQ(log->item(0)->text().toStdString(),
              "\"" + (dir / "riff.dat").string() + "\"の書換に失敗しました。");
    // The good file's bytes changed, and good.TVN appeared beside it.
    EXPECT_FALSE(ReadBytes(dir / "good.mpg") == stream.bytes);
    EXPECT_TRUE(std::filesystem::exists(dir / "good.TVN"));
    // Row 1 is riff.dat, the last file run, so the selection has moved past good.mpg.
    EXPECT_EQ(list->currentRow(), 1);  // each file is selected as it is processed

    // A second run empties the log first; closing the batch window closes the log too.
    Find<QPushButton>(window, "ClearList")->click();
    EXPECT_EQ(list->count(), 0);
    window->AddFiles({QString::fromStdString((dir / "good.mpg").string())});
    Find<QPushButton>(window, "WriteInfo")->click();
    // good.mpg runs again without error, so the log no longer holds riff.dat's entry from the
    // first run.
    EXPECT_EQ(log->count(), 0);
    // The log is shown by hand here, so its hiding can only come from the exit button.
    window->errLog()->show();
    Find<QPushButton>(window, "ExitWriteAll")->click();
    EXPECT_FALSE(window->errLog()->isVisible());
}

}  // namespace
}  // namespace tolvane
