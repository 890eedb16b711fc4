/*
 * Tests the version dialog and the main form's About item. The first test builds the dialog alone
 * and records opened links through its openUrl hook. It checks the version and link labels, sends
 * synthetic mouse moves to see which link turns red, then sends button releases to both links. The
 * second test builds a main form over a fake media service and a random source that always returns
 * zero. It triggers About twice: once with a timer that answers the modal dialog, and once with
 * the mascot available, checking the script that is sent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/About.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "app/ui/VersionInfoDialog.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// Hover highlighting is checked through the label palette's WindowText colour, so the test can
// read it without painting.
QColor Colour(QLabel* label) { return label->palette().color(QPalette::WindowText); }

void MoveOver(QWidget* w) {
    // The global position is mapped from the same local point, so both coordinates in the event
    // agree; sendEvent delivers it directly, with no real pointer needed.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST(VersionInfoDialogWindow, ShowsTheVersionAndLinksThatLightUpUnderThePointer) {
    VersionInfoDialog dialog;
    std::vector<QUrl> opened;
    // The hook lets the test collect the URLs instead of launching anything.
    dialog.openUrl = [&](const QUrl& url) { opened.push_back(url); };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral(" バージョン情報"));
    auto* version = dialog.findChild<QLabel*>("VersionNumber");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(), "Version 0.92." + std::to_string(TOLVANE_REVISION));
    auto* home = dialog.findChild<QLabel*>("Label2");
    auto* mail = dialog.findChild<QLabel*>("Label3");
    EXPECT_EQ(home->toolTip(), QStringLiteral("https://halvorn.example/tolvane/"));
    EXPECT_EQ(mail->text(), QStringLiteral("Mail to tolvane@halvorn.example"));
    EXPECT_EQ(home->cursor().hotSpot(), QPoint(5, 0));

    const QColor blue(0, 0, 255), red(255, 0, 0);
    EXPECT_EQ(Colour(home), blue);
    EXPECT_EQ(Colour(mail), blue);
    MoveOver(home);
    EXPECT_EQ(Colour(home), red);
    EXPECT_EQ(Colour(mail), blue);
    MoveOver(dialog.findChild<QPushButton*>("OKButton"));  // other controls change nothing
    EXPECT_EQ(Colour(home), red);
    MoveOver(mail);
    EXPECT_EQ(Colour(home), blue);
    EXPECT_EQ(Colour(mail), red);
    // This move goes to the dialog itself rather than a child, and it turns the lit link back to
    // blue.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), dialog.mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);  // the window's surface
    EXPECT_EQ(Colour(mail), blue);

    // A release alone, with no press, is enough to open a link; the expected order follows the
    // loop, home then mail.
    for (QLabel* link : {home, mail}) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                            link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(link, &release);
    }
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://halvorn.example/tolvane/"),
                                         QUrl("mailto:tolvane@halvorn.example")}));
}

TEST(VersionInfoDialogWindow, AboutItemShowsTheWindowOrLetsTheMascotSpeak) {
    struct Zero : RandomSource {
        float Next() override { return 0; }
    } random;
    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path()}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;
    MediaCommands media(service);
    MainForm form(state, settings, ui, media, random);
    form.Load();

    QString shown;
    // The trigger blocks in the modal dialog's event loop, and this zero-delay timer fires inside
    // that loop to record the dialog's name and close it with OK. If no modal dialog appears,
    // shown stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->objectName();
            modal->findChild<QPushButton*>("OKButton")->click();
        }
    });
    form.findChild<QAction*>("mnuAbout")->trigger();
    EXPECT_EQ(shown, QStringLiteral("VersionInfoDialog"));
    EXPECT_TRUE(ui.events.empty());

    ui.mascotAvailable = true;
    // No timer is queued for this trigger, so it must not open a modal dialog.
    form.findChild<QAction*>("mnuAbout")->trigger();
    EXPECT_EQ(ui.scripts, std::vector<std::string>{
                              "\\h\\s[0]Tolvane Ver.0.92　with Direct SSTP\\u\\s[10]\\w5Halvorn.\\n"
                              "https://halvorn.example/tolvane/"});
}

}  // namespace
}  // namespace tolvane
