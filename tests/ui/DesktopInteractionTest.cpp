// The real message boxes and file dialogs of the desktop program, answered from a timer while
// they run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <optional>

#include "notify/MascotNotifier.h"
#include "support/Fixtures.h"
#include "support/LoopbackHost.h"
#include "ui/DesktopInteraction.h"

namespace tolvane {
namespace {

// Runs `answer` on the modal window that shows next (once it is there).
void WhenModalShows(std::function<void(QWidget*)> answer) {
    // The timer has no parent and polls every 10 ms. The first time a visible modal widget exists,
    // it stops and schedules its own deletion before calling answer, so answer runs exactly once.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Polling is used because the modal window appears only after the call under test has entered
    // its own event loop.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal widget that is not yet visible is skipped, so answer never works on a window
        // before it is shown.
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

// Written in kana or kanji (Qt's English texts are plain ASCII).
bool IsJapanese(const QString& text) {
    // Any code unit at or above U+3000 counts, which takes in the kana and kanji ranges while
    // plain ASCII falls below.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

class DesktopInteractionTest : public ::testing::Test {
  protected:
    MascotSettings mascot;
    // Members are built in declaration order, so mascot exists before interaction is built from
    // it. The presence test below assigns new settings to mascot afterwards, and interaction uses
    // them.
    DesktopInteraction interaction{mascot};
};

TEST_F(DesktopInteractionTest, StandardButtonsAndFileDialogSpeakJapanese) {
    QString cancelText;
    WhenModalShows([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        // Cancel's text is read inside the handler, before the click closes the box.
        cancelText = message->button(QMessageBox::Cancel)->text();
        // OK keeps its English text, while Cancel must come out in Japanese.
        EXPECT_EQ(message->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        message->button(QMessageBox::Cancel)->click();
    });
    // Cancel makes AskOkCancel return false.
    EXPECT_FALSE(interaction.AskOkCancel("ファイルを書換え前の状態に戻します。"));
    EXPECT_EQ(cancelText, QStringLiteral("キャンセル"));

    // The Yes/No question: Yes is the default button, No answers false.
    for (const bool yes : {true, false}) {
        QStringList answers;
        WhenModalShows([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->defaultButton(), message->button(QMessageBox::Yes));
            answers << message->button(QMessageBox::Yes)->text()
                    << message->button(QMessageBox::No)->text();
            // The same kind of box is answered Yes on the first round and No on the second, and
            // the return value must follow.
            message->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(interaction.AskYesNo("トラックをMPEGファイルに書き出しますか？"), yes);
        ASSERT_EQ(answers.size(), 2);
        for (const QString& text : answers) EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
    }

    QStringList labels;
    QStringList buttons;
    WhenModalShows([&](QWidget* dialog) {
        // Object names of these labels in Qt's widget-based file dialog.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            labels << dialog->findChild<QLabel*>(name)->text();
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        // Rejecting the dialog makes AskOpenFileName return an empty optional.
        qobject_cast<QDialog*>(dialog)->reject();
    });
    FileDialogRequest request;
    request.title = "MPEGファイルの選択";
    request.filter = "MPEGファイル (*.MPG)|*.MPG";
    request.fileMustExist = true;
    EXPECT_FALSE(interaction.AskOpenFileName(request));
    ASSERT_EQ(labels.size(), 3);
    ASSERT_EQ(buttons.size(), 2);
    // All three labels and both buttons must contain Japanese text.
    for (const QString& text : labels + buttons)
        EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The names the file dialog lists in `folder` once it has read it.
QStringList ListedNames(QWidget* dialog, const QString& folder) {
    // The dialog's file system model reads folders in the background, so its rows fill in over
    // time.
    auto* model = dialog->findChild<QFileSystemModel*>();
    QStringList names;
    QElapsedTimer waited;
    waited.start();
    // Runs events in 20 ms slices for up to 3 s. A folder counts as read once it lists names and
    // canFetchMore reports nothing left; otherwise the names from the last pass are returned,
    // possibly none.
    while (waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The index is looked up again on every pass, since the folder may have been loaded in the
        // meantime.
        const QModelIndex root = model->index(folder);
        names.clear();
        for (int i = 0; i < model->rowCount(root); ++i)
            names << model->index(i, 0, root).data().toString();
        if (!names.isEmpty() && !model->canFetchMore(root)) break;
    }
    return names;
}

TEST_F(DesktopInteractionTest, FiltersListFilesOfAnyLetterCase) {
    test::TempDir dir;
    // Three MPEG names in three letter cases, plus one text file that must not be listed.
    for (const char* name : {"x.mpg", "y.MPG", "z.Mpeg", "notes.txt"})
        test::WriteBytes(dir / name, "data");
    QStringList listed;
    WhenModalShows([&](QWidget* dialog) {
        listed = ListedNames(dialog, QString::fromStdString(dir.path().string()));
        qobject_cast<QDialog*>(dialog)->reject();
    });
    FileDialogRequest request;
    // The filter text is a label and patterns separated by a bar. The patterns are upper case, yet
    // the lower- and mixed-case names must still be listed, and notes.txt left out.
    request.filter = "MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT";
    request.workedOnFile = (dir / "x.mpg").string();
    EXPECT_FALSE(interaction.AskOpenFileName(request));
    listed.sort();
    // Sorted so the check does not depend on the order in which the model lists rows.
    EXPECT_EQ(listed.join(' ').toStdString(), "x.mpg y.MPG z.Mpeg");
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// Closes whatever modal window is still open a while later, every 300 ms until `dialog` is gone.
void CloseModalsLater(QWidget* dialog) {
    // The QPointer becomes null once the dialog is deleted. The chain ends then, or as soon as the
    // dialog is hidden.
    QTimer::singleShot(300, [guard = QPointer<QWidget>(dialog)] {
        if (!guard || !guard->isVisible()) return;
        // Whatever modal widget is on top gets closed: a message box raised by the dialog first,
        // the dialog itself on a later round.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        CloseModalsLater(guard);
    });
}

// Types `name` into the dialog's name box and presses Enter, as a user does; then closes any
// message box that the dialog raises (and the dialog) so a failure cannot hang the test.
void TypeIntoDialog(const QString& name) {
    WhenModalShows([name](QWidget* dialog) {
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        box->setFocus();
        box->setText(name);
        // Armed before the key press, because Return may raise a message box whose modal loop
        // keeps keyClick from returning until something closes it.
        CloseModalsLater(dialog);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

TEST_F(DesktopInteractionTest, NameTypedWithoutExtensionOpensTheFileOfAnyLetterCase) {
    test::TempDir dir;
    test::WriteBytes(dir / "c_2398.mpg", "data");
    test::WriteBytes(dir / "clip.MPG", "data");
    FileDialogRequest request;
    request.title = "MPEGファイルの選択";
    request.filter =
        "MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT|すべてのファイル (*.*)|*.*";
    // A typed name without an extension gets this one added.
    request.defaultExtension = ".MPG";
    request.fileMustExist = true;
    // The worked-on file need not exist; the dialog starts in its folder, and typed names are
    // resolved there.
    request.workedOnFile = (dir / "elsewhere.mpg").string();
    struct Case {
        QString typed;
        std::string opened;
    };
    const Case cases[] = {
        {"c_2398", "c_2398.mpg"},      // the extension added, the file's own letters found
        {"C_2398.MPG", "c_2398.mpg"},  // typed in other letters
        {"clip", "clip.MPG"},          // the exact name
    };
    for (const Case& c : cases) {
        TypeIntoDialog(c.typed);
        const auto chosen = interaction.AskOpenFileName(request);
        ASSERT_TRUE(chosen) << c.typed.toStdString();
        // The returned path carries the letters of the file on disk, not the ones typed.
        EXPECT_EQ(*chosen, (dir / c.opened).string());
    }
}

TEST_F(DesktopInteractionTest, FileListGivesSizesAndDatesInJapaneseInColumnsThatHoldThem) {
    test::TempDir dir;
    // 5000 bytes, so the size column shows a value formatted by the Japanese locale.
    test::WriteBytes(dir / "clip.mpg", std::string(5000, 'x'));
    const QString folder = QString::fromStdString(dir.path().string());
    QStringList row;
    std::vector<std::string> narrow;
    WhenModalShows([&](QWidget* dialog) {
        // The detail view is the one that shows the tree view with its columns.
        qobject_cast<QFileDialog*>(dialog)->setViewMode(QFileDialog::Detail);
        // Called only to wait until the folder has been read; the names themselves are not used.
        ListedNames(dialog, folder);
        auto* details = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = details->model();
        const QModelIndex root = details->rootIndex();
        // The first row's four columns, read as name, size, type and date; the type is read but
        // not checked.
        for (int column = 0; column < 4; ++column)
            row << model->index(0, column, root).data().toString();
        // A column narrower than its size hint would cut its text. QTreeView declares
        // sizeHintForColumn protected, so the call goes through the public base declaration and
        // still reaches the tree view's override.
        for (int column = 1; column < 4; ++column)
            if (details->columnWidth(column) <
                static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
                narrow.push_back(row[column].toStdString());
        qobject_cast<QDialog*>(dialog)->reject();
    });
    FileDialogRequest request;
    request.workedOnFile = (dir / "clip.mpg").string();
    EXPECT_FALSE(interaction.AskOpenFileName(request));
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0], QStringLiteral("clip.mpg"));
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The size text must equal QLocale's Japanese formatting of 5000 bytes.
    EXPECT_EQ(row[1], japanese.formattedDataSize(5000));
    EXPECT_EQ(
        row[3].toStdString(),
        japanese.toString(QFileInfo(folder + "/clip.mpg").lastModified(), QLocale::ShortFormat)
            .toStdString());
    EXPECT_TRUE(narrow.empty()) << narrow.front();
}

TEST_F(DesktopInteractionTest, ReplacingAFileIsAskedInJapaneseAndNoReturnsToTheDialog) {
    test::TempDir dir;
    test::WriteBytes(dir / "report.txt", "old");
    FileDialogRequest request;
    request.title = "出力するテキストファイルの名前を指定してください。";
    request.filter = "テキストファイル (*.TXT)|*.TXT";
    // A lower-case default extension, so typing report yields report.txt.
    request.defaultExtension = ".txt";
    request.workedOnFile = (dir / "clip.mpg").string();
    // With overwritePrompt set, choosing an existing file first asks whether to replace it.
    request.overwritePrompt = true;
    for (bool replace : {false, true}) {
        QStringList question;
        int dialogs = 0;
        // A single handler for every modal window that appears. It calls itself again through the
        // reference capture, answering the replace question and driving the dialog.
        std::function<void(QWidget*)> answer = [&](QWidget* modal) {
            // The replace question: its title, text and both button texts are recorded before Yes
            // or No is clicked.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                question << box->windowTitle() << box->text()
                         << box->button(QMessageBox::Yes)->text()
                         << box->button(QMessageBox::No)->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                return;
            }
            // The dialog: the first time a name, the second time (after No) cancelled.
            if (dialogs++ == 0) {
                auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
                name->setText(QStringLiteral("report"));
                // Armed before Return, since the key press opens the question, whose modal loop
                // blocks until it is answered.
                WhenModalShows(answer);
                QTest::keyClick(name, Qt::Key_Return);
                // After No the dialog shows again, and this second arming lets the handler cancel
                // it on its second visit.
                if (!replace) WhenModalShows(answer);
            } else {
                qobject_cast<QDialog*>(modal)->reject();
            }
        };
        WhenModalShows(answer);
        const auto chosen = interaction.AskSaveFileName(request);
        ASSERT_EQ(question.size(), 4);
        EXPECT_EQ(question[0], QStringLiteral("Tolvane"));
        // The question names the file with the default extension added.
        EXPECT_EQ(question[1], QStringLiteral("report.txt は既に存在します。\n置き換えますか?"));
        EXPECT_TRUE(IsJapanese(question[2]) && IsJapanese(question[3]));
        // Yes gives the existing file's path; No followed by cancelling gives an empty optional.
        if (replace)
            EXPECT_EQ(chosen, (dir / "report.txt").string());
        else
            EXPECT_FALSE(chosen);
        EXPECT_EQ(test::ReadBytes(dir / "report.txt"), "old");  // the dialog only asks
    }
}

TEST_F(DesktopInteractionTest, DialogsOpenInTheFolderOfTheFileWorkedOnElseTheLastUsedOne) {
    test::TempDir first, second;
    FileDialogRequest request;
    // With no file worked on and no last folder, no start folder is given.
    EXPECT_TRUE(DialogStartFolder(request, {}).isEmpty());
    request.workedOnFile = (first / "clip.mpg").string();
    const QString firstFolder = QString::fromStdString(first.path().string());
    const QString secondFolder = QString::fromStdString(second.path().string());
    // The worked-on file's folder, when it exists, wins over the last used one; the file itself
    // was never written.
    EXPECT_EQ(DialogStartFolder(request, secondFolder), firstFolder);
    request.workedOnFile = (first / "gone" / "clip.mpg").string();
    // When that folder does not exist, the last used folder is taken.
    EXPECT_EQ(DialogStartFolder(request, secondFolder), secondFolder);

    // The real dialog: a save dialog for a report on a file in the first folder opens there; the
    // next dialog without a file opens where the report went.
    QString shownFolder;
    WhenModalShows([&](QWidget* dialog) {
        shownFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        box->setText(QStringLiteral("report"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    FileDialogRequest save;
    save.title = "出力するテキストファイルの名前を指定してください。";
    save.filter = "テキストファイル (*.TXT)|*.TXT";
    save.defaultExtension = ".txt";
    save.workedOnFile = (second / "clip.mpg").string();
    // The default extension is added to report, and the report is saved in second.
    EXPECT_EQ(interaction.AskSaveFileName(save), (second / "report.txt").string());
    EXPECT_EQ(shownFolder, secondFolder);

    WhenModalShows([&](QWidget* dialog) {
        shownFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    // Without a worked-on file the dialog opens in the folder of the last name chosen, second.
    EXPECT_FALSE(interaction.AskOpenFileName(FileDialogRequest{}));
    EXPECT_EQ(shownFolder, secondFolder);
}

// The connection of a presence check waits for a script of the same event only: a host that takes
// one connection at a time is not held by a question that no script followed.
TEST_F(DesktopInteractionTest, APresenceCheckKeepsItsConnectionUntilTheEventHasBeenHandled) {
    // A host that accepts one connection and no later one.
    test::LoopbackHost host(test::LoopbackHost::Behaviour::OneConnectionOnly);
    mascot = MascotSettings{"Tmainform", host.port(), true};
    EXPECT_TRUE(interaction.MascotAvailable());
    // The second check reuses the open connection, so the host still counts one.
    EXPECT_TRUE(interaction.MascotAvailable());  // the same connection, asked again
    // Running events lets the handled event finish, which closes that connection.
    QCoreApplication::processEvents();
    // qWaitFor keeps running events for up to 5 s until the host has seen one connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Connections() == 1; }, 5000));
    // Closed when the event was done: the host, which takes no second one, is no longer there.
    EXPECT_FALSE(interaction.MascotAvailable());
    EXPECT_EQ(host.Connections(), 1);
}

// A remark shows a box that nothing waits for.
TEST_F(DesktopInteractionTest, ARemarkHoldsNothingUp) {
    QWidget owner;
    interaction.SetOwner(&owner);
    // Remark returns at once; its box becomes a child of the owner given to SetOwner.
    interaction.Remark(mascot_notices::kHostSilent);
    // No modal widget is active, so the box does not block.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto boxes = owner.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front()->isVisible());
    EXPECT_EQ(boxes.front()->text().toStdString(), mascot_notices::kHostSilent);
    EXPECT_EQ(boxes.front()->windowTitle(), QStringLiteral("Tolvane"));
    // Closed here; as the owner's child it is deleted together with the owner when the test ends.
    boxes.front()->close();
}

TEST_F(DesktopInteractionTest, AChoiceIsASmallListWhoseItemIsChosenOrCancelled) {
    ChoiceRequest request{"トラックの選択",
                          "表示するMPEGトラックを選んでください。",
                          {"トラック 2　再生時間 0:02", "トラック 3　再生時間 0:05"}};
    QStringList shown;
    WhenModalShows([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("choiceList"));
        ASSERT_NE(list, nullptr);
        for (int k = 0; k < list->count(); ++k) shown << list->item(k)->text();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("トラックの選択"));
        // Choosing the second row and pressing OK makes AskChoice return its index, 1.
        list->setCurrentRow(1);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(interaction.AskChoice(request), std::optional<std::size_t>(1));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("トラック 2　再生時間 0:02"),
                                  QStringLiteral("トラック 3　再生時間 0:05")}));
    WhenModalShows([](QWidget* dialog) {
        // Cancel makes AskChoice return no index.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(interaction.AskChoice(request), std::nullopt);
}

}  // namespace
}  // namespace tolvane
