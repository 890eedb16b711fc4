/*
 * Tests the bit-rate calculator window through its named controls. It covers the starting values,
 * the media buttons read from and written back to the settings file, and limits enforced key by
 * key. It also covers formatting when focus leaves a field, options that disable the fields they
 * overrule, and the DVD figures. Each test gets a fresh settings file in a temporary folder. Focus
 * moves use Tab focus, so the window's focus handling runs as it does when a user tabs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "calc/ui/BitRateCalculatorDialog.h"
#include "settings/SettingsFile.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// The settings file lives in dir, so nothing one test writes is seen by another.
class CalcBitRateWindow : public ::testing::Test {
  protected:
    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path()}};

    // Reports a missing control as a test failure but still returns null.
    template <typename T = QWidget>
    static T* Control(const QWidget& window, const char* name) {
        T* control = window.findChild<T*>(name);
        if (!control) ADD_FAILURE() << "no control " << name;
        return control;
    }
    static QString TextOf(const QWidget& window, const char* name) {
        return Control<QLineEdit>(window, name)->text();
    }
    // Shows the window and makes it active, so focus changes reach its fields.
    static void Activate(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void Focus(QLineEdit* edit) {
        // TabFocusReason makes a QLineEdit select all its text, so the next typed keys replace it.
        // processEvents delivers the focus change, so the field that lost focus finishes its
        // handling before the test checks it.
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

TEST_F(CalcBitRateWindow, OpensWithTheFirstCdMediumAndWritesItsSettingsOnClosing) {
    BitRateCalculatorDialog window(settings, nullptr);
    EXPECT_EQ(window.objectName(), "CalcBitRate");
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" ビットレート計算"));
    // Worked check: 332800 sectors × 2352 / 1048576 = 746.48 for the DAT size. 332800 × 2324 /
    // 1048576 = 737.60, about 0.17 above the MPEG size shown.
    EXPECT_EQ(TextOf(window, "MpegFileSize"), "737.43");
    EXPECT_EQ(TextOf(window, "VideoBitRate"), "1807.80");
    EXPECT_EQ(TextOf(window, "DatFileSize"), "746.48");
    EXPECT_EQ(TextOf(window, "PlayMin"), "50");
    EXPECT_EQ(TextOf(window, "PlaySec"), "00");
    EXPECT_EQ(Control<QComboBox>(window, "AudioBitRate")->currentText(), "224");
    EXPECT_EQ(Control<QLabel>(window, "DiscSize")->text(), QStringLiteral("DATファイルサイズ"));
    EXPECT_TRUE(Control<QRadioButton>(window, "HoldBitrate")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(window, "VideoCD")->isChecked());
    EXPECT_FALSE(Control(window, "VideoBitRate")->isEnabled());
    EXPECT_FALSE(Control(window, "DatFileSize")->isEnabled());
    EXPECT_FALSE(Control(window, "KeepVobSize")->isEnabled());
    EXPECT_EQ(Control<QPushButton>(window, "Media74")->text(), QStringLiteral("74分ﾒﾃﾞｨｱ"));
    EXPECT_EQ(Control<QPushButton>(window, "MediaDVD")->toolTip(),
              QStringLiteral("DVDメディアの容量をファイルサイズの項目に入力します。"));

    Activate(window);
    // Closing writes the media settings even though this test set none, so these values are the
    // defaults.
    Control<QPushButton>(window, "ExitCalc")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(settings.ReadIniString("BitRateCalc", "CdMediaNumOfSector1", "-"), "332800");
    EXPECT_EQ(settings.ReadIniString("BitRateCalc", "DvdMediaSize", "-"), "4482.27");
    EXPECT_EQ(settings.ReadIniString("BitRateCalc", "CdMediaText2", "-"), "80分ﾒﾃﾞｨｱ");
    EXPECT_EQ(settings.ReadIniString("BitRateCalc", "CdMediaToolTipText1", "-"),
              "74分メディアの容量をファイルサイズの項目に入力します。");
}

TEST_F(CalcBitRateWindow, MediaComeFromTheSettingsFile) {
    settings.WriteIniString("BitRateCalc", "CdMediaText1", "90分CD-R");
    settings.WriteIniString("BitRateCalc", "CdMediaNumOfSector1", "405000");
    BitRateCalculatorDialog window(settings, nullptr);
    EXPECT_EQ(Control<QPushButton>(window, "Media74")->text(), QStringLiteral("90分CD-R"));
    // 405000 sectors of 2324 payload bytes less the DAT overhead.
    EXPECT_EQ(TextOf(window, "MpegFileSize"), "897.45");
    window.close();
    EXPECT_EQ(settings.ReadIniString("BitRateCalc", "CdMediaText1", "-"), "90分CD-R");
}

TEST_F(CalcBitRateWindow, TypingBeyondTheLimitsIsCorrectedKeyByKey) {
    BitRateCalculatorDialog window(settings, nullptr);
    Activate(window);
    // HoldMpegSize comes first because VideoBitRate is disabled under the default HoldBitrate.
    Control<QRadioButton>(window, "HoldMpegSize")->click();
    auto* video = Control<QLineEdit>(window, "VideoBitRate");
    Focus(video);
    EXPECT_EQ(video->selectedText(), video->text());

    QTest::keyClicks(video, "12345");
    EXPECT_EQ(video->text(), "12345");
    // With 50:00 playing time and 224 kbit/s audio, each key recomputes the size from the bit rate
    // typed so far.
    EXPECT_EQ(TextOf(window, "MpegFileSize"), "4561.85");  // follows every key
    QTest::keyClicks(video, "6");
    // The sixth digit makes 123456, which is over the limit. The field is set to 99999.99 and
    // selected whole, so a further key replaces it.
    EXPECT_EQ(video->text(), "99999.99");
    EXPECT_EQ(video->selectedText(), "99999.99");

    auto* seconds = Control<QLineEdit>(window, "PlaySec");
    Focus(seconds);
    QTest::keyClicks(seconds, "7");
    EXPECT_EQ(seconds->text(), "7");
    QTest::keyClicks(seconds, "5");
    // 75 is above 59, so the field becomes 59.
    EXPECT_EQ(seconds->text(), "59");
    EXPECT_EQ(seconds->selectedText(), "59");
}

TEST_F(CalcBitRateWindow, LeavingAFieldFormatsIt) {
    BitRateCalculatorDialog window(settings, nullptr);
    Activate(window);
    auto* size = Control<QLineEdit>(window, "MpegFileSize");
    auto* seconds = Control<QLineEdit>(window, "PlaySec");
    auto* minutes = Control<QLineEdit>(window, "PlayMin");

    Focus(seconds);
    QTest::keyClicks(seconds, "5");
    Focus(minutes);
    // Leaving the field pads the single digit to two.
    EXPECT_EQ(seconds->text(), "05");

    Focus(seconds);
    // The tab focus selected "05", so this text replaces it. A value with a fraction is left as
    // typed.
    QTest::keyClicks(seconds, "1.5");
    Focus(size);
    EXPECT_EQ(seconds->text(), "1.5");

    // The size text was selected on focus, so "700" replaces it. Leaving formats it to two
    // decimals and recomputes the DAT size as 708.60.
    QTest::keyClicks(size, "700");
    Focus(minutes);
    EXPECT_EQ(size->text(), "700.00");
    EXPECT_EQ(TextOf(window, "DatFileSize"), "708.60");
}

TEST_F(CalcBitRateWindow, OptionsGreyTheFieldsTheyOverrule) {
    BitRateCalculatorDialog window(settings, nullptr);
    Control<QRadioButton>(window, "HoldMpegSize")->click();
    for (const char* name : {"MpegFileSize", "Media74", "Media80", "MediaDVD"})
        EXPECT_FALSE(Control(window, name)->isEnabled()) << name;
    EXPECT_TRUE(Control(window, "VideoBitRate")->isEnabled());

    Control<QRadioButton>(window, "HoldBitrate")->click();
    Control<QRadioButton>(window, "DVDVideo")->click();
    auto* keep = Control<QCheckBox>(window, "KeepVobSize");
    EXPECT_TRUE(keep->isEnabled());
    keep->click();
    // A checked KeepVobSize overrules MpegFileSize. Going back to VideoCD disables the box and
    // frees the field again.
    EXPECT_FALSE(Control(window, "MpegFileSize")->isEnabled());
    Control<QRadioButton>(window, "VideoCD")->click();
    EXPECT_FALSE(keep->isEnabled());
    EXPECT_TRUE(Control(window, "MpegFileSize")->isEnabled());
}

TEST_F(CalcBitRateWindow, DvdMediumFitsTheVobFile) {
    BitRateCalculatorDialog window(settings, nullptr);
    Activate(window);
    auto* minutes = Control<QLineEdit>(window, "PlayMin");
    Focus(minutes);
    QTest::keyClicks(minutes, "120");
    // Moving focus away makes the field take in the 120 minutes before the disc type changes.
    Focus(Control<QLineEdit>(window, "PlaySec"));
    Control<QRadioButton>(window, "DVDVideo")->click();
    EXPECT_EQ(Control<QLabel>(window, "DiscSize")->text(), QStringLiteral("VOBファイルサイズ"));
    Control<QPushButton>(window, "MediaDVD")->click();
    EXPECT_EQ(TextOf(window, "MpegFileSize"), "4448.78");
    EXPECT_EQ(TextOf(window, "VideoBitRate"), "4883.28");
    // The DAT field now shows the DVD medium size, the same 4482.27 that the first test saw
    // written as DvdMediaSize.
    EXPECT_EQ(TextOf(window, "DatFileSize"), "4482.27");

    Control<QRadioButton>(window, "DataDisc")->click();
    // A data disc shows neither a DAT nor a VOB size, so both the field and its label are emptied.
    EXPECT_EQ(TextOf(window, "DatFileSize"), "");
    EXPECT_EQ(Control<QLabel>(window, "DiscSize")->text(), "");
}

TEST_F(CalcBitRateWindow, MenuCommandGivesTheMascotsHintBeforeOpening) {
    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    bool sawWindow = false;
    // ShowBitRateCalculator runs the window modally, so this zero-delay timer fires only once the
    // modal loop is running. Closing the window lets the call return.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<BitRateCalculatorDialog*>(QApplication::activeModalWidget());
        sawWindow = window != nullptr;
        if (window) window->close();
    });
    ShowBitRateCalculator(settings, mascot, nullptr);
    EXPECT_TRUE(sawWindow);
    ASSERT_EQ(mascot.scripts.size(), 1u);
    // rfind from 0 checks for the hint only at the start of the script.
    EXPECT_EQ(mascot.scripts[0].rfind("\\h\\s[0]計算したい項目を選択して\\n", 0), 0u);
}

}  // namespace
}  // namespace tolvane
