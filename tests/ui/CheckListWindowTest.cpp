/*
 * Checks the Video-CD checklist dialog. It judges twelve fields and shows 問題なし or 規格外 in one label
 * per row, with a tooltip only on a failing row. A CheckListWindow is built from FieldValues taken
 * from an MpegInfo record, the record itself, a reference to the pending script and an
 * interaction. Building it is enough to judge every row and, with the mascot available, to send
 * one script and empty the pending script. ShowCheckList runs the same window modally, but only
 * when it is given a file name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/ProgramState.h"
#include "editing/ui/CheckListWindow.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// A stream made to Video-CD NTSC values with both padding packs and 2324-byte packs.
ProgramState VideoCdState() {
    ProgramState state;
    MpegInfo& info = state.CurrentInfo;
    info.FrameWidth = 352;
    info.FrameHeight = 240;
    info.AspectRatioCode = 12;
    info.VbvBufferSize = 40960;
    info.FrameRateCode = 1;  // 23.976
    info.VideoBitRate = 1150000;
    info.AudioBitRateIndex = 11;
    info.SamplingRateIndex = 0;
    info.AudioModeIndex = 1;  // joint stereo
    info.VideoPackSize = 2324;
    info.AudioPackSize = 2324;
    // Both padding flags are set here; the PAL case below leaves them unset, and exactly the two
    // padding rows fail there.
    info.HasVideoPaddingPack = true;
    info.HasAudioPaddingPack = true;
    return state;
}

// Looks up a row's verdict label by object name. A miss is recorded as a non-fatal failure and
// nullptr is returned, so callers that dereference the result must ASSERT on it first.
QLabel* Verdict(const CheckListWindow& window, const char* name) {
    auto* label = window.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label;
}

// Object names of the twelve verdict labels, in row order.
constexpr const char* kRows[] = {"VideoPadding", "FrameSize",    "AspectRatio",   "VBVBuffer",
                                 "FrameRate",    "VideoBitRate", "VideoPackSize", "AudioPadding",
                                 "AudioBitRate", "SamplingRate", "AudioMode",     "AudioPackSize"};

TEST(CheckListWindow, VideoCdStreamPassesAllTwelveRows) {
    ProgramState state = VideoCdState();
    // A non-empty pending script, which the window must empty once it has judged the rows.
    state.Rewrite.PendingScript = "stale";
    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    CheckListWindow window(FieldValuesFromRecord(state.CurrentInfo), state.CurrentInfo,
                           state.Rewrite.PendingScript, mascot, nullptr);

    EXPECT_EQ(window.objectName(), "CheckList");
    EXPECT_EQ(window.windowTitle(), "VCD CheckList");
    EXPECT_TRUE(window.isModal());
    for (const char* name : kRows) {
        QLabel* label = Verdict(window, name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("問題なし")) << name;
        EXPECT_TRUE(label->toolTip().isEmpty()) << name;
    }
    auto* ok = window.findChild<QPushButton*>("OButton");
    ASSERT_NE(ok, nullptr);
    // OK is the default button, so Enter closes the dialog.
    EXPECT_TRUE(ok->isDefault());
    ASSERT_EQ(mascot.scripts.size(), 1u);
    EXPECT_NE(mascot.scripts[0].find("問題なさそう。"), std::string::npos);
    // The window emptied PendingScript through the reference it was given.
    EXPECT_EQ(state.Rewrite.PendingScript, "");
}

TEST(CheckListWindow, JudgesTheFieldsAsShown) {
    struct Case {
        const char* row;
        void (*edit)(FieldValues&);
        bool passes;
    } cases[] = {
        {"VideoBitRate", [](FieldValues& f) { f.VideoBitRate = "1152000"; }, true},
        {"VideoBitRate", [](FieldValues& f) { f.VideoBitRate = "1152001"; }, false},
        {"FrameRate", [](FieldValues& f) { f.SelectText(CodeList::FrameRate, "30.000"); }, false},
        {"AudioMode", [](FieldValues& f) { f.SelectText(CodeList::AudioMode, "モノラル"); }, false},
    };
    for (const Case& c : cases) {
        ProgramState state = VideoCdState();
        // Each case starts from the all-passing record, so only the one edited field can change
        // its row.
        FieldValues fields = FieldValuesFromRecord(state.CurrentInfo);
        c.edit(fields);
        test::ScriptedInteraction none;
        CheckListWindow window(fields, state.CurrentInfo, state.Rewrite.PendingScript, none,
                               nullptr);
        QLabel* label = Verdict(window, c.row);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.passes ? QStringLiteral("問題なし") : QStringLiteral("規格外"))
            << c.row;
        // A tooltip appears exactly on failing rows: empty when the row passes, filled when it
        // does not.
        EXPECT_EQ(label->toolTip().isEmpty(), c.passes) << c.row;
        // An interaction whose mascot was not made available receives neither a script nor a
        // message from the judging.
        EXPECT_TRUE(none.events.empty());
    }
}

TEST(CheckListWindow, VideoCdValuesJudgedBeforeWritingAndFailuresReported) {
    // A PAL file with mono audio and no padding packs, after VCDValue but not written: judged
    // against the PAL values, which the button put in.
    ProgramState state;
    MpegInfo& info = state.CurrentInfo;
    info.FrameWidth = 384;
    info.FrameHeight = 288;
    info.AspectRatioCode = 8;
    info.VbvBufferSize = 47104;
    info.FrameRateCode = 3;
    info.VideoBitRate = 2000000;
    info.AudioBitRateIndex = 9;
    info.SamplingRateIndex = 1;
    info.AudioModeIndex = 3;
    info.VideoPackSize = 2324;
    info.AudioPackSize = 2324;
    FieldValues fields = FieldValuesFromRecord(info);
    // SetVideoCdValues fills the fields, with the file open; the record keeps its PAL values, and
    // the window judges the fields.
    SetVideoCdValues(fields, /*fileOpen=*/true);

    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    CheckListWindow window(fields, state.CurrentInfo, state.Rewrite.PendingScript, mascot, nullptr);
    for (const char* name : kRows) {
        const std::string_view row = name;
        // The three failing rows: both padding flags were never set, and the VBV row still fails,
        // its tooltip giving 40960 bytes against the record's 47104.
        const bool fails = row == "VideoPadding" || row == "AudioPadding" || row == "VBVBuffer";
        EXPECT_EQ(Verdict(window, name)->text(),
                  fails ? QStringLiteral("規格外") : QStringLiteral("問題なし"))
            << name;
    }
    EXPECT_EQ(Verdict(window, "VBVBuffer")->toolTip(),
              QStringLiteral("Video-"
                             "CDの規格ではVBVバッファサイズは40960Bytesです。値が違っても問題ない場"
                             "合が多いようです。"));

    // The opening text, the failures in the order they are judged (padding packs first), the
    // closing text.
    ASSERT_EQ(mascot.scripts.size(), 1u);
    const std::string& script = mascot.scripts[0];
    EXPECT_EQ(window.findChild<QLabel*>("CheckListTitle")->text(),
              QStringLiteral("ＶＣＤ適応性リスト(PAL)"));
    // rfind with position 0 can only match at the very start, so this checks that the script
    // begins with the opening text.
    EXPECT_EQ(script.rfind("\\h\\s[0]Video-CD(PAL)への適合性を判定します。\\w8\\n\\h\\s[0]"
                           "\\w8\\w8\\cビデオのパディング",
                           0),
              0u);
    const auto audioPadding = script.find("オーディオのパディングパック");
    const auto vbv = script.find("VBVバッファが規格外");
    // The audio padding failure comes before the VBV failure in the script, the order in which
    // rows are judged.
    EXPECT_LT(audioPadding, vbv);
    EXPECT_NE(vbv, std::string::npos);
    const std::string closing = "\\w8\\w8\\w8\\u\\c\\h\\s[0]\\c判定が終わりました。";
    // The script ends with the fixed closing text.
    EXPECT_EQ(script.substr(script.size() - closing.size()), closing);
}

TEST(CheckListWindow, OpensOnlyWithAFileName) {
    ProgramState state = VideoCdState();
    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    const FieldValues fields = FieldValuesFromRecord(state.CurrentInfo);
    // With an empty file name nothing is shown and nothing is told, and the call returns false.
    EXPECT_FALSE(ShowCheckList(QString(), fields, state.CurrentInfo, state.Rewrite.PendingScript,
                               mascot, nullptr));
    EXPECT_TRUE(mascot.events.empty());

    bool sawWindow = false;
    // A zero-delay single shot runs inside the modal loop that ShowCheckList starts. It finds the
    // checklist as the active modal widget and presses OK so that the call can return.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<CheckListWindow*>(QApplication::activeModalWidget());
        sawWindow = window != nullptr;
        if (window) window->findChild<QPushButton*>("OButton")->click();
    });
    // With a file name the checklist runs modally, returns true once OK closes it and sends one
    // script.
    EXPECT_TRUE(ShowCheckList(QStringLiteral("/tmp/a.mpg"), fields, state.CurrentInfo,
                              state.Rewrite.PendingScript, mascot, nullptr));
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(mascot.scripts.size(), 1u);
}

}  // namespace
}  // namespace tolvane
