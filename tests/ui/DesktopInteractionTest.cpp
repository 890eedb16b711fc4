// The real message boxes and file dialogs of the desktop program, answered from a timer while
// they run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/ui/DesktopInteraction.h"
#include "notify/MascotNotifier.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

// Runs `answer` on the modal window that shows next (once it is there).
void WhenModalShows(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

// Written in kana or kanji (Qt's English texts are plain ASCII).
bool IsJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

class DesktopInteractionTest : public ::testing::Test {
  protected:
    MascotSettings mascot;
    DesktopInteraction interaction{mascot};
};

TEST_F(DesktopInteractionTest, StandardButtonsAndFileDialogSpeakJapanese) {
    QString cancelText;
    WhenModalShows([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        cancelText = message->button(QMessageBox::Cancel)->text();
        EXPECT_EQ(message->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        message->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(interaction.AskOkCancel("ファイルを書換え前の状態に戻します。"));
    EXPECT_EQ(cancelText, QStringLiteral("キャンセル"));

    QStringList labels;
    QStringList buttons;
    WhenModalShows([&](QWidget* dialog) {
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            labels << dialog->findChild<QLabel*>(name)->text();
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    FileDialogRequest request;
    request.title = "MPEGファイルの選択";
    request.filter = "MPEGファイル (*.MPG)|*.MPG";
    request.fileMustExist = true;
    EXPECT_FALSE(interaction.AskOpenFileName(request));
    ASSERT_EQ(labels.size(), 3);
    ASSERT_EQ(buttons.size(), 2);
    for (const QString& text : labels + buttons) EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
}

}  // namespace
}  // namespace tolvane
