/*
 * Drives the GOP analysis windows through real Qt events: the range dialog holding the start and
 * end percentages, the report viewer with its searches, saving and remembered geometry, and the
 * menu command that chains file dialog, range dialog, scan, report file and viewer. The
 * range-dialog and viewer tests build each window on its own. The command tests wire a GopAnalysis
 * to a bare main window, and the last test reaches it through MainForm's menu. Dialog answers are
 * queued in ScriptedInteraction before the action, and steps that must happen inside a modal loop
 * are posted with Later.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "app/ui/SubsystemWindows.h"
#include "common/Sjis.h"
#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "gop/ui/GopAnalysis.h"
#include "gop/ui/GopRangeDialog.h"
#include "gop/ui/GopReportViewer.h"
#include "media/MediaCommands.h"
#include "settings/SettingsFile.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/StreamBuilder.h"
#include "ui/ProgressWindow.h"
#include "ui/Twips.h"
#include "ui/UpDownSpinner.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Finds a child by object name. A missing one is recorded as a non-fatal failure and null is
// returned, so the test goes on and reports every absent control.
template <typename T = QWidget>
T* Control(const QWidget& window, const char* name) {
    T* control = window.findChild<T*>(name);
    if (!control) ADD_FAILURE() << "no control " << name;
    return control;
}

// Waits until the window is really active, because the focus changes and key clicks checked below
// need an active window. The ASSERT only leaves this helper; the calling test continues.
void Activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Runs `step` once the event loop runs again (inside a modal window or a pause of the scan).
void Later(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

// ---------------------------------------------------------------------------------------------
// The range window.

class RangeWindowTest : public ::testing::Test {
  protected:
    ProgramState state;
    // Both fields are set by Open and point into the dialog given there, so each new dialog must
    // be opened through Open before they are used.
    QLineEdit* start = nullptr;
    QLineEdit* end = nullptr;

    void Open(GopRangeDialog& window) {
        Activate(window);
        start = Control<QLineEdit>(window, "SerchGopStart");
        end = Control<QLineEdit>(window, "SerchGopEnd");
    }
    // Focuses a field (its whole text selected), types, then leaves it with Tab.
    static void Type(QLineEdit* field, const QString& keys, bool leave = true) {
        // The mouse focus reason makes the field select its whole text, so the keys replace the
        // old value. With leave false the focus stays in the field and no leave rule has run yet.
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(field, keys);
        // Tab moves the focus on, which is what runs the field's leave rule.
        if (leave) QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

TEST_F(RangeWindowTest, ShowsTheRangeAndItsControls) {
    state.Range.StartPercent = 10;
    state.Range.EndPercent = 90;
    GopRangeDialog window(state.Range, nullptr);
    Open(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("解析範囲の設定"));
    EXPECT_EQ(start->text(), "10");
    EXPECT_EQ(end->text(), "90");
    EXPECT_EQ(start->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(Control<QLabel>(window, "Label3")->text(), "Start");
    EXPECT_EQ(Control<QLabel>(window, "Label4")->text(), "End");
    EXPECT_TRUE(Control<QPushButton>(window, "ExitSetStart")->isDefault());
    EXPECT_EQ(Control<QPushButton>(window, "ResetValue")->text(), "Reset");
    // The arrows step within their limits.
    auto* up = Control<UpDownSpinner>(window, "SerchGopEndUpDown");
    // From 90, three steps up give 93. The twenty after stop at the end's bound of 100, and one
    // step down moves the start from 10 to 9.
    up->StepUp();
    up->StepUp();
    up->StepUp();
    EXPECT_EQ(end->text(), "93");
    for (int k = 0; k < 20; ++k) up->StepUp();
    EXPECT_EQ(end->text(), "100");
    Control<UpDownSpinner>(window, "SerchGopStartUpDown")->StepDown();
    EXPECT_EQ(start->text(), "9");

    // A field that gets the focus selects its whole text, so typing replaces it.
    start->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(start->selectedText(), "9");
}

TEST_F(RangeWindowTest, EveryChangeIsPulledToTheBoundsAndNormalised) {
    GopRangeDialog window(state.Range, nullptr);
    Open(window);
    // Each typed text replaces the selection, and the shown value is what remains after every
    // keystroke is checked. The end is held to 1..100 and the start to 0..99, letters are dropped
    // and leading zeros removed. For example, 120 in the start becomes 99 and abc in the end
    // becomes 1.
    struct Case {
        bool startField;
        const char* typed;
        const char* shown;
    } cases[] = {
        {false, "150", "100"}, {true, "120", "99"}, {true, "12abc", "12"},
        {true, "007", "7"},    {false, "abc", "1"}, {true, "x", "0"},
    };
    for (const Case& c : cases) {
        QLineEdit* field = c.startField ? start : end;
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Pasted or set by the program: the same rule.
    start->setText("-3");
    // The setText calls above go through the same check: -3 is pulled to each field's lower bound,
    // and an empty end becomes its minimum 1. A fraction such as 2.5 is kept as typed and is
    // rounded only when the window closes.
    EXPECT_EQ(start->text(), "0");
    end->setText("-3");
    EXPECT_EQ(end->text(), "1");
    start->setText("2.5");
    EXPECT_EQ(start->text(), "2.5");
    end->setText("");
    EXPECT_EQ(end->text(), "1");
}

TEST_F(RangeWindowTest, LeavingAFieldPutsTheStartBeforeTheEnd) {
    // Leaving the start with 60 over 40 lifts the end to 61, while leaving the end pulls the start
    // to 39. 99/99 gives an end of 100, 1/1 gives a start of 0, and an ordered pair stays as it
    // is.
    struct Case {
        const char* start;
        const char* end;
        bool leaveStart;  // else leave the end field
        const char* startShown;
        const char* endShown;
    } cases[] = {
        {"60", "40", true, "60", "61"},  {"60", "40", false, "39", "40"},
        {"99", "99", true, "99", "100"}, {"1", "1", false, "0", "1"},
        {"20", "30", true, "20", "30"},
    };
    for (const Case& c : cases) {
        GopRangeDialog window(state.Range, nullptr);
        Open(window);
        // The focus is parked on OK first so the setText calls leave no field. Type with no keys
        // then enters and leaves just the one field under test.
        Control(window, "ExitSetStart")->setFocus(Qt::MouseFocusReason);
        start->setText(c.start);
        end->setText(c.end);
        Type(c.leaveStart ? start : end, "", true);
        EXPECT_EQ(start->text(), c.startShown) << c.start << "/" << c.end;
        EXPECT_EQ(end->text(), c.endShown) << c.start << "/" << c.end;
        window.close();
    }
}

TEST_F(RangeWindowTest, UpDownAndTheWheelStepTheFieldsWithinTheirBounds) {
    state.Range.StartPercent = 10;
    state.Range.EndPercent = 98;
    GopRangeDialog window(state.Range, nullptr);
    Open(window);
    // One wheel notch is an angle delta of 120. A positive delta steps up, like the Up key.
    auto wheel = [](QLineEdit* field, int delta) {
        QWheelEvent event(QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &event);
    };
    // The cases run in order on one window, each starting from the value the last one left. The
    // start goes 10, 11, 10, 11, 10 and the end 98, 99, 100, then stays at 100.
    struct Case {
        QLineEdit* field;
        std::function<void()> turn;
        const char* shown;
    } cases[] = {
        {start, [&] { QTest::keyClick(start, Qt::Key_Up); }, "11"},
        {start, [&] { QTest::keyClick(start, Qt::Key_Down); }, "10"},
        {start, [&] { wheel(start, 120); }, "11"},
        {start, [&] { wheel(start, -120); }, "10"},
        {end, [&] { wheel(end, 120); }, "99"},
        {end, [&] { QTest::keyClick(end, Qt::Key_Up); }, "100"},
        {end, [&] { QTest::keyClick(end, Qt::Key_Up); }, "100"},  // its upper bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.field->setFocus();
        c.turn();
        EXPECT_EQ(c.field->text().toStdString(), c.shown);
    }
    // The start's lower bound is 0, so Down from 0 changes nothing.
    start->setText("0");
    QTest::keyClick(start, Qt::Key_Down);  // its lower bound
    EXPECT_EQ(start->text(), "0");
}

TEST_F(RangeWindowTest, ClosingStoresTheRoundedValuesHoweverItCloses) {
    {
        // OK clicked after typing: the field is left first, then the values are stored.
        GopRangeDialog window(state.Range, nullptr);
        Open(window);
        Type(start, "60", false);
        Type(end, "40", false);
        // Clicking OK takes the focus from the end field, so the end's leave rule runs first:
        // start 60 over end 40 becomes 39, and then both are stored.
        QTest::mouseClick(Control<QPushButton>(window, "ExitSetStart"), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(state.Range.StartPercent, 39);
        EXPECT_EQ(state.Range.EndPercent, 40);
    }
    {
        // Enter in the field that still has the focus: no order rule, start 70 above end 40.
        GopRangeDialog window(state.Range, nullptr);
        Open(window);
        Type(start, "70", false);
        // All four windows share state.Range, so this window shows the end of 40 stored by the
        // first block. Return accepts without leaving the start, so 70 is stored over 40.
        QTest::keyClick(start, Qt::Key_Return);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(state.Range.StartPercent, 70);
        EXPECT_EQ(state.Range.EndPercent, 40);
    }
    {
        // The close box, fractions rounded half to even.
        GopRangeDialog window(state.Range, nullptr);
        Open(window);
        start->setText("12.5");
        end->setText("13.5");
        // Half-to-even rounding sends 12.5 down to 12 and 13.5 up to 14.
        window.close();
        EXPECT_EQ(state.Range.StartPercent, 12);
        EXPECT_EQ(state.Range.EndPercent, 14);
    }
    {
        // Reset then OK: the whole file.
        GopRangeDialog window(state.Range, nullptr);
        Open(window);
        Control<QPushButton>(window, "ResetValue")->click();
        Control<QPushButton>(window, "ExitSetStart")->click();
        EXPECT_EQ(state.Range.StartPercent, 0);
        EXPECT_EQ(state.Range.EndPercent, 100);
    }
}

// ---------------------------------------------------------------------------------------------
// The report viewer.

class GopViewTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Settings live in the test's temporary folder, so geometry written by one viewer test is not
    // seen by another.
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path()}};
    test::ScriptedInteraction ui;

    // A report file of the body lines given and a summary.
    std::filesystem::path Report(const std::string& body) {
        // Every call writes the same file name, so each report overwrites the last one.
        const auto path = dir / "GopViewTmp.txt";
        std::string text;
        // Each line feed gets a carriage return before it, and Utf8ToSjis encodes the result,
        // giving the viewer the same CRLF form that CoreReport builds below.
        for (const char c : body +
                                "\n\nFile Name : /動画/a.mpg\n\nGOP Header Count : 3\nMax Frame "
                                "Count in GOP : 15\n") {
            if (c == '\n') text += '\r';
            text += c;
        }
        WriteBytes(path, Utf8ToSjis(text));
        return path;
    }
    static QPlainTextEdit* Text(const GopReportViewer& view) {
        return Control<QPlainTextEdit>(view, "GOPViewText");
    }
    static void Click(const GopReportViewer& view, const char* button) {
        QTest::mouseClick(Control<QPushButton>(view, button), Qt::LeftButton);
    }
    // Counts every beep among all the recorded interaction events, not just the last event.
    int Beeps() const {
        return static_cast<int>(std::count(ui.events.begin(), ui.events.end(), "beep"));
    }
};

// Three GOP blocks, of which only No.0 and No.2 carry Closed GOP True, giving both searches known
// positions.
const char* const kThreeGops =
    "GOPH--------------B8----------------\n  GOP No.0\n  Closed GOP True\n     I : 0\n"
    "GOPH--------------B8----------------\n  GOP No.1\n  Closed GOP False\n     I : 0\n"
    "GOPH--------------B8----------------\n  GOP No.2\n  Closed GOP True\n     I : 0";

TEST_F(GopViewTest, LoadsTheReportWithTheCaretAtTheSummary) {
    GopReportViewer view(settings, ui);
    Activate(view);
    EXPECT_EQ(view.windowTitle(), "GOP View");
    ASSERT_TRUE(view.Load(QString::fromStdString(Report(kThreeGops).string())));
    const QString text = Text(view)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("File Name : /動画/a.mpg\n")));
    EXPECT_FALSE(text.contains('\r'));
    // Loading puts the caret at the start of the summary's last line, with nothing selected and
    // the focus in the read-only text.
    EXPECT_EQ(view.CaretPosition(), text.indexOf("Max Frame Count in GOP : "));
    EXPECT_FALSE(Text(view)->textCursor().hasSelection());
    EXPECT_TRUE(Text(view)->hasFocus());
    EXPECT_TRUE(Text(view)->isReadOnly());
    EXPECT_EQ(Control<QPushButton>(view, "SerchClosedGOP")->toolTip(),
              QStringLiteral("Closed GOPのフラグが立っている次のGOPに移動します。"));

    // From the summary no closed GOP follows.
    Click(view, "SerchClosedGOP");
    EXPECT_EQ(Beeps(), 1);

    // A second report replaces the first; one without a summary keeps the caret where loading
    // put it.
    WriteBytes(dir / "other.txt", "no summary\r\n");
    // The second load also has its carriage return removed, leaving a single line feed.
    view.Load(QString::fromStdString((dir / "other.txt").string()));
    EXPECT_EQ(Text(view)->toPlainText(), "no summary\n");
}

TEST_F(GopViewTest, ClosedGopStepsFromTheCaretAndNeverWraps) {
    GopReportViewer view(settings, ui);
    Activate(view);
    view.Load(QString::fromStdString(Report(kThreeGops).string()));
    const QString text = Text(view)->toPlainText();
    view.SetCaretPosition(0);
    Click(view, "SerchClosedGOP");
    // 15 is the length of Closed GOP True, so each step leaves the caret just after the flag it
    // found.
    const int first = text.indexOf("Closed GOP True") + 15;
    EXPECT_EQ(view.CaretPosition(), first);
    EXPECT_TRUE(Text(view)->hasFocus());
    Click(view, "SerchClosedGOP");
    EXPECT_EQ(view.CaretPosition(), text.indexOf("Closed GOP True", first) + 15);
    const int last = view.CaretPosition();
    // No closed GOP follows the last one, so the caret stays where it is and a single beep is the
    // only sign.
    Click(view, "SerchClosedGOP");
    EXPECT_EQ(view.CaretPosition(), last);
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(GopViewTest, TextSearchStartsTenCharactersAfterTheCaretIgnoringCase) {
    GopReportViewer view(settings, ui);
    Activate(view);
    view.Load(QString::fromStdString(Report(kThreeGops).string()));
    const QString text = Text(view)->toPlainText();
    auto* field = Control<QLineEdit>(view, "SerchTextText");

    // Empty: a beep, the focus stays in the field.
    field->setFocus();
    Click(view, "SerchText");
    EXPECT_EQ(Beeps(), 1);

    // "gop no." begins 2 characters after the caret put at "  GOP No.0": that one is passed
    // over and GOP No.1 is found.
    const int gop0 = text.indexOf("  GOP No.0");
    // With the caret on the leading spaces, GOP No.0 starts 2 characters in, inside the ten
    // skipped. 7 is the length of gop no., and a found match leaves the caret just after it.
    view.SetCaretPosition(gop0);
    field->setText("gop no.");
    Click(view, "SerchText");
    const int gop1 = text.indexOf("GOP No.1");
    EXPECT_EQ(view.CaretPosition(), gop1 + 7);
    EXPECT_TRUE(Text(view)->hasFocus());

    // A match 10 characters after the caret is found.
    view.SetCaretPosition(text.indexOf("GOP No.2") - 10);
    Click(view, "SerchText");
    EXPECT_EQ(view.CaretPosition(), text.indexOf("GOP No.2") + 7);

    // "closed gop true" finds "Closed GOP True"; nothing after the last one: a beep.
    field->setText("closed gop true");
    view.SetCaretPosition(0);
    Click(view, "SerchText");
    EXPECT_EQ(view.CaretPosition(), text.indexOf("Closed GOP True") + 15);
    view.SetCaretPosition(text.size() - 3);  // the start lies beyond the end of the text
    Click(view, "SerchText");
    EXPECT_EQ(view.CaretPosition(), text.size() - 3);
    // One beep comes from the empty search and one from this failed one.
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(GopViewTest, SearchKeysSelectTheMatchInTheMiddleAndSayWhenNothingIsFound) {
    std::string body;
    // 300 GOPs with closed flags only at No.7, No.107 and No.207, long enough that a found line
    // has to be scrolled into view.
    for (int i = 0; i < 300; ++i)
        body += "GOPH--------------B8----------------\n  GOP No." + std::to_string(i) +
                "\n  Closed GOP " + (i % 100 == 7 ? "True" : "False") + "\n     I : 0\n";
    GopReportViewer view(settings, ui);
    Activate(view);
    view.Load(QString::fromStdString(Report(body).string()));
    const QString text = Text(view)->toPlainText();
    view.SetCaretPosition(0);
    auto* field = Control<QLineEdit>(view, "SerchTextText");

    // Ctrl+F puts the focus in the search field with its text selected, ready to be replaced.
    field->setText("old");
    QTest::keySequence(&view, QKeySequence::Find);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "old");
    QTest::keyClicks(field, "gop no.150");
    // Return in the field runs the search from the caret at 0.
    QTest::keyClick(field, Qt::Key_Return);
    const auto expectFound = [&](int at, const QString& match) {
        QPlainTextEdit* area = Text(view);
        EXPECT_EQ(area->textCursor().selectedText(), match);
        EXPECT_EQ(view.CaretPosition(), at + match.size());
        // The match's line stands in the middle of the view, give or take a line.
        const int middle = area->viewport()->height() / 2;
        const QRect line = area->cursorRect();
        EXPECT_LE(std::abs(line.center().y() - middle), line.height()) << line.center().y();
    };
    expectFound(text.indexOf("GOP No.150"), "GOP No.150");

    // F3 finds the next match from the caret on, wherever the focus is: after GOP No.150 the
    // closed GOP of No.207, then from the top those of No.7 and No.107.
    field->setText("closed gop true");
    QTest::keyClick(&view, Qt::Key_F3);
    expectFound(text.indexOf("Closed GOP True", text.indexOf("GOP No.150")), "Closed GOP True");
    EXPECT_TRUE(ui.messages.empty());
    view.SetCaretPosition(0);
    QTest::keyClick(Text(view), Qt::Key_F3);
    const int first = text.indexOf("Closed GOP True");
    expectFound(first, "Closed GOP True");
    QTest::keyClick(Text(view), Qt::Key_F3);
    expectFound(text.indexOf("Closed GOP True", first + 1), "Closed GOP True");
    // This third F3 from the top finds No.207, the last closed GOP.
    QTest::keyClick(Text(view), Qt::Key_F3);

    // Nothing further: the user is told, and the match stays selected.
    QTest::keyClick(Text(view), Qt::Key_F3);
    // The failed search only adds the message; the selection of No.207 is not cleared.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"見つかりません。"});
    EXPECT_EQ(Text(view)->textCursor().selectedText(), "Closed GOP True");
}

TEST_F(GopViewTest, TheReportIsSavedAsLoadedUnderTheUsersName) {
    GopReportViewer view(settings, ui);
    Activate(view);
    const auto report = Report(kThreeGops);
    view.Load(QString::fromStdString(report.string()));
    const std::string loaded = ReadBytes(report);
    WriteBytes(report, "a later report");  // the saved copy is the one shown

    const auto target = dir / "mine.txt";
    ui.fileAnswers.push_back(target.string());
    // Ctrl+S asks for a name with an overwrite prompt and writes the bytes kept from loading, not
    // the file's changed content.
    QTest::keySequence(&view, QKeySequence::Save);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, "名前を付けて保存");
    EXPECT_TRUE(ui.dialogs[0].overwritePrompt);
    EXPECT_EQ(ReadBytes(target), loaded);
    EXPECT_TRUE(ui.messages.empty());

    // Cancelled: nothing written. A name that cannot be written: the message, and the earlier
    // file of that name is as it was.
    ui.fileAnswers.push_back(std::nullopt);
    // When the dialog gives no name, saving writes nothing and shows no message.
    Control<QAction>(view, "SaveReportAs")->trigger();
    EXPECT_TRUE(ui.messages.empty());
    std::filesystem::create_directory(dir / "folder");
    // A folder's path cannot be written as a file, so saving fails with the message, and the
    // folder stays and is still empty.
    ui.fileAnswers.push_back((dir / "folder").string());
    Control<QAction>(view, "SaveReportAs")->trigger();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"テキストファイルの書き込みに失敗しました。"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(test::FolderListing(dir / "folder"), std::vector<std::string>{});
}

TEST_F(GopViewTest, LayoutFollowsTheWindowAndItsPlaceIsKept) {
    {
        GopReportViewer view(settings, ui);
        Activate(view);
        // The first size: 4800 twips wide snaps to the minimum of 4920; 5025 high.
        EXPECT_EQ(PixelsToTwipsX(&view, view.width()) + 120, 4920);
        EXPECT_EQ(PixelsToTwipsY(&view, view.height()) + 375, 5025);
        // Smaller than the minimum snaps back.
        view.resize(10, 10);
        // The smallest shown size is 4800 by 1125 twips, which is 4920 by 1500 in stored terms.
        EXPECT_EQ(view.size(), QSize(TwipsToPixelsX(&view, 4800), TwipsToPixelsY(&view, 1125)));
        view.resize(TwipsToPixelsX(&view, 9000 - 120), TwipsToPixelsY(&view, 6000 - 375));
        QApplication::processEvents();
        const QRect text = Text(view)->geometry();
        // The text area sits 8 pixels in and is 330 twips narrower and 1050 twips shorter than the
        // stored size. Exit lines up with its right edge 8 pixels below it, and the search field
        // sits 11 pixels below it.
        EXPECT_EQ(text.topLeft(), QPoint(8, 8));
        EXPECT_EQ(text.width(), TwipsToPixelsX(&view, 9000 - 330));
        EXPECT_EQ(text.height(), TwipsToPixelsY(&view, 6000 - 1050));
        const QRect exit = Control(view, "ExitView")->geometry();
        EXPECT_EQ(exit.right(), text.right());
        EXPECT_EQ(exit.top(), text.bottom() + 1 + 8);
        EXPECT_EQ(Control(view, "SerchTextText")->geometry().top(), text.bottom() + 1 + 11);
        EXPECT_EQ(Control(view, "SerchText")->geometry().left(), TwipsToPixelsX(&view, 2640));
        // Moving and then closing stores the place and the stored size of 9000 by 6000 under
        // GopView.
        view.move(40, 60);
        view.close();
    }
    EXPECT_EQ(settings.ReadIniString("GopView", "Width", "-"), "9000");
    EXPECT_EQ(settings.ReadIniString("GopView", "Height", "-"), "6000");
    // A new viewer reads both back: the same size and the position 40, 60.
    GopReportViewer again(settings, ui);
    Activate(again);
    EXPECT_EQ(again.size(),
              QSize(TwipsToPixelsX(&again, 9000 - 120), TwipsToPixelsY(&again, 6000 - 375)));
    EXPECT_EQ(again.pos(), QPoint(40, 60));
    again.close();
}

// ---------------------------------------------------------------------------------------------
// The menu command.

class GopAnalysisTest : public ::testing::Test {
  protected:
    TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path()}};
    ProgramState state;
    test::ScriptedInteraction ui;
    QWidget mainWindow;
    // The command shares the range and the stop flag with ProgramState, so a range set in one run
    // is shown by the next.
    GopAnalysis gop{&mainWindow, state.Range, state.StopFlag, settings, ui};
    // AnalyseGops offers this name in the file dialog and writes the chosen path back into it.
    std::string dialogFileName = "last.mpg";
    bool rangeWindowSeen = false;

    void SetUp() override { mainWindow.show(); }
    void TearDown() override { gop.CloseViewer(); }

    // The hourglass over the main window, and not over a window that waits for the user.
    void ExpectBusyOverTheMainWindowOnly(const QWidget& waiting) {
        // There is no application-wide override cursor: the wait cursor is set on the main window
        // alone, so a window over it keeps its own cursor.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(mainWindow.cursor().shape(), Qt::WaitCursor);
        EXPECT_NE(waiting.cursor().shape(), Qt::WaitCursor);
    }
    // Closes the range window with its OK button once it is shown (after `edit`).
    void AnswerRangeWindow(std::function<void(QWidget&)> edit = {}) {
        // Posted with Later, this runs inside the range window's modal loop once the command has
        // opened it, while the main window is disabled.
        Later([this, edit] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->objectName(), "SerchGopSetStart");
            EXPECT_FALSE(mainWindow.isEnabled());
            ExpectBusyOverTheMainWindowOnly(*window);
            rangeWindowSeen = true;
            if (edit) edit(*window);
            Control<QPushButton>(*window, "ExitSetStart")->click();
        });
    }
    // Builds the expected report by calling the scanner and the summary writer directly over the
    // same percent range, running to the end. Each line feed is preceded by a carriage return, as
    // in the file the command writes.
    std::string CoreReport(const std::filesystem::path& file, double start, double end) {
        RunToEnd toEnd;
        GopReportText out;
        GopReportBody body(out);
        const GopScanResult r = ScanGopFile(file.string(), start, end, body, toEnd);
        WriteGopSummary(r.state, file.string(), out);
        std::string crlf;
        for (const char c : out.text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        return crlf;
    }
};

TEST_F(GopAnalysisTest, ReportOfTheChosenRangeShownInTheViewer) {
    const auto file = test::Fixture("mpeg2-bframes.mpg");
    ui.fileAnswers.push_back(file.string());
    AnswerRangeWindow(
        [](QWidget& window) { Control<QLineEdit>(window, "SerchGopStart")->setText("50"); });
    gop.windowBytes = 20000;  // several windows, so events run between them
    bool dialogSeen = false;
    // Called while the file dialog is open; a fresh QWidget checks that a window other than the
    // main one keeps its normal cursor meanwhile.
    ui.whileFileDialogOpen = [&](const FileDialogRequest&) {
        dialogSeen = true;
        QWidget dialog;  // stands for the file dialog, a window of its own
        ExpectBusyOverTheMainWindowOnly(dialog);
    };
    // The whole run finishes before AnalyseGops returns: file dialog, range window, scan, report
    // file and viewer.
    gop.AnalyseGops(dialogFileName);
    EXPECT_TRUE(dialogSeen);
    // Afterwards the cursor is an arrow again, the main window is enabled and the progress window
    // is gone.
    EXPECT_EQ(mainWindow.cursor().shape(), Qt::ArrowCursor);

    ASSERT_EQ(ui.dialogs.size(), 1u);
    const FileDialogRequest& dialog = ui.dialogs[0];
    EXPECT_EQ(dialog.title, "MPEGファイルの選択");
    EXPECT_EQ(dialog.fileName, "last.mpg");
    EXPECT_EQ(dialog.defaultExtension, ".MPG");
    EXPECT_TRUE(dialog.fileMustExist);
    EXPECT_EQ(dialog.filter,
              "MPEGファイル|*.MPG;*.MPEG;*.DAT;*.VOB;*.M2V;*.M1V;*.M2P|すべてのファイル (*.*)|*.*");
    EXPECT_EQ(dialogFileName, file.string());
    EXPECT_TRUE(rangeWindowSeen);
    EXPECT_EQ(state.Range.StartPercent, 50);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(mainWindow.findChild<ProgressWindow*>("Progress"), nullptr);
    EXPECT_EQ(ui.messages, std::vector<std::string>{});

    const auto report = dir / "GopViewTmp.txt";
    EXPECT_EQ(gop.ReportPath(), report);
    // The start of 50 typed in the range window reaches the scan, so the file matches a direct
    // scan from 50 to 100 percent.
    EXPECT_EQ(ReadBytes(report), CoreReport(file, 50, 100));
    ASSERT_NE(gop.Viewer(), nullptr);
    EXPECT_TRUE(gop.Viewer()->isVisible());
    const QString shown = Control<QPlainTextEdit>(*gop.Viewer(), "GOPViewText")->toPlainText();
    EXPECT_EQ(gop.Viewer()->CaretPosition(), shown.indexOf("Max Frame Count in GOP : "));

    // The next run shows the range of this one, and replaces the viewer's text.
    ui.fileAnswers.push_back(file.string());
    AnswerRangeWindow([](QWidget& window) {
        EXPECT_EQ(Control<QLineEdit>(window, "SerchGopStart")->text(), "50");
        Control<QPushButton>(window, "ResetValue")->click();
    });
    // Reset in the range window gives 0 and 100. The same viewer object is reused, its text
    // replaced by the whole file's five GOP headers.
    GopReportViewer* viewer = gop.Viewer();
    gop.AnalyseGops(dialogFileName);
    EXPECT_EQ(gop.Viewer(), viewer);
    EXPECT_EQ(ReadBytes(report), CoreReport(file, 0, 100));
    EXPECT_EQ(Control<QPlainTextEdit>(*viewer, "GOPViewText")->toPlainText().count("GOPH"), 5);
}

TEST_F(GopAnalysisTest, StopButtonEndsTheScanWithACompleteReport) {
    TempDir streams;
    const auto file = streams / "two-gops.mpg";
    // Two GOP headers with filler after each, so a stop seen after the first leaves the second
    // unread.
    const std::string gopHeader = test::Bytes({0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40});
    WriteBytes(file, test::SequenceHeader() + gopHeader + test::PictureStart() +
                         std::string(300, '\x55') + gopHeader + std::string(300, '\x55'));
    ui.fileAnswers.push_back(file.string());
    AnswerRangeWindow();
    // The stop button is pressed while the first window's events run; the scan sees it after the
    // first GOP header.
    QTimer stopper;
    // The timer fires on every turn of the event loop until the progress window exists. It then
    // checks the title and the 0.00% text, presses stop and stops itself, so stop is clicked once.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (auto* progress = mainWindow.findChild<ProgressWindow*>("Progress")) {
            EXPECT_EQ(progress->windowTitle(), QStringLiteral("GOP解析"));
            EXPECT_EQ(progress->Text(), QStringLiteral("解析中...0.00%"));
            Control<QPushButton>(*progress, "StopDat2Mpg")->click();
            stopper.stop();
        }
    });
    stopper.start(0);
    gop.AnalyseGops(dialogFileName);
    const std::string report = SjisToUtf8(ReadBytes(dir / "GopViewTmp.txt"));
    // find and rfind agree only when GOPH occurs once. The summary is still written, counting one
    // GOP header and one sequence header.
    EXPECT_EQ(report.find("GOPH"), report.rfind("GOPH")) << report;  // one GOP header
    EXPECT_NE(
        report.find(
            "GOP Header Count : 1\r\nSequence Header Count : 1\r\nMax Frame Count in GOP : 0\r\n"),
        std::string::npos);
    EXPECT_NE(gop.Viewer(), nullptr);
}

TEST_F(GopAnalysisTest, CancelAndFailuresLeaveTheEarlierReport) {
    WriteBytes(dir / "GopViewTmp.txt", "earlier");
    // No file answer is queued, so the dialog returns nothing, the earlier report stays and no
    // viewer is made.
    gop.AnalyseGops(dialogFileName);  // the dialog cancelled
    EXPECT_EQ(ReadBytes(dir / "GopViewTmp.txt"), "earlier");
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(gop.Viewer(), nullptr);

    // The chosen file vanished before it was read: its message after the report of nothing.
    ui.fileAnswers.push_back((dir / "gone.mpg").string());
    AnswerRangeWindow();
    gop.AnalyseGops(dialogFileName);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"ファイル名が不正です。"});
    EXPECT_NE(SjisToUtf8(ReadBytes(dir / "GopViewTmp.txt")).find("GOP Header Count : 0"),
              std::string::npos);
    ASSERT_NE(gop.Viewer(), nullptr);

    // The report file cannot be created: the message, no range window, nothing scanned.
    SettingsFile blocked{SettingsLocation{dir / "file", "tolvane", dir / "file"}};
    // A plain file stands where the settings expect their folder, so the report file cannot be
    // created. The command stops before the range window and shows the temporary-file message.
    WriteBytes(dir / "file", "a file where the folder should be");
    GopAnalysis failing{&mainWindow, state.Range, state.StopFlag, blocked, ui};
    ui.fileAnswers.push_back(test::Fixture("mpeg2-bframes.mpg").string());
    rangeWindowSeen = false;
    failing.AnalyseGops(dialogFileName);
    EXPECT_FALSE(rangeWindowSeen);
    EXPECT_EQ(ui.messages.back(), "テンポラリファイルに書き込みができません。");
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(failing.Viewer(), nullptr);
}

TEST_F(GopAnalysisTest, InstalledProgramWritesItsReportInTheUsersConfigFolder) {
    // An executable under /usr keeps its own files in the fallback folder, made when missing.
    SettingsFile installed{
        SettingsLocation{"/usr/lib/tolvane", "tolvane", dir / "config" / "tolvane"}};
    // With the executable folder under /usr, the report goes into the third path, which does not
    // exist yet and is created by the run.
    GopAnalysis analysis{&mainWindow, state.Range, state.StopFlag, installed, ui};
    EXPECT_EQ(analysis.ReportPath(), dir / "config" / "tolvane" / "GopViewTmp.txt");
    ui.fileAnswers.push_back(test::Fixture("mpeg2-bframes.mpg").string());
    AnswerRangeWindow();
    analysis.AnalyseGops(dialogFileName);
    EXPECT_NE(SjisToUtf8(ReadBytes(analysis.ReportPath())).find("GOP Header Count : 5"),
              std::string::npos);
    analysis.CloseViewer();
}

TEST(GopMenuCommand, MainWindowRunsItAndClosesTheViewerWhenItUnloads) {
    TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path()}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;
    MediaCommands media{service};
    // MainForm needs a random source to be built; this one always returns 0.
    struct NoRandom : RandomSource {
        float Next() override { return 0; }
    } random;
    MainForm form(state, settings, ui, media, random);
    const std::shared_ptr<GopAnalysis> gop = ConnectGopAnalysis(form, state, settings, ui);
    form.Load();
    form.show();
    ui.fileAnswers.push_back(test::Fixture("mpeg2-bframes.mpg").string());
    // Posted before the menu action, so it clicks OK once the range window's modal loop runs.
    Later(
        [] { Control<QPushButton>(*QApplication::activeModalWidget(), "ExitSetStart")->click(); });
    auto* action = form.findChild<QAction*>("mnuViewGOP");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("GOP解析(&G)"));
    action->trigger();
    // QPointer turns null if the viewer is deleted, so the check after closing holds whether the
    // viewer is hidden or destroyed.
    QPointer<GopReportViewer> viewer = gop->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // Closing the main window also closes the viewer, which writes its size to the settings.
    form.close();
    QApplication::processEvents();
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
    EXPECT_NE(settings.ReadIniString("GopView", "Width", ""), "");
}

}  // namespace
}  // namespace tolvane
