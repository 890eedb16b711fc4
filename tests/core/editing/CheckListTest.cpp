/*
 * Checks the Video-CD (NTSC) conformance check on a stream whose fields already pass.
 * JudgeCheckList judges the field values together with file-level values (padding packs, pack
 * sizes) into named rows in a fixed rule order. Each row has a pass flag, a caption and, on
 * failure, an explanation. FormatCheckList turns the rows into text. RunCheckList judges and sends
 * the failures, in rule order, to the mascot as a single script.
 */
#include "editing/notices/CheckListReport.h"

#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// The fields of a stream made to Video-CD NTSC values, as showing it fills them.
FieldValues VideoCdFields() {
    // The record holds codes and indexes rather than text. FieldValuesFromRecord turns them into
    // the values the fields show, which is what the rules judge.
    MpegInfo info;
    info.FrameWidth = 352;
    info.FrameHeight = 240;
    info.AspectRatioCode = 12;
    info.VbvBufferSize = 40960;
    info.FrameRateCode = 4;
    info.VideoBitRate = 1150000;
    info.AudioBitRateIndex = 11;
    info.SamplingRateIndex = 0;
    info.AudioModeIndex = 0;
    return FieldValuesFromRecord(info);
}

// Both padding packs present and both pack sizes at 2324 bytes: file values under which every
// file-level row passes.
constexpr CheckListFileValues kVideoCdFile{true, true, 2324, 2324};

// Searches the rows by name and throws when none matches, so a mistyped row name fails the test
// instead of reading nothing.
const CheckRowResult& RowNamed(const CheckListResult& r, std::string_view name) {
    for (const CheckRowResult& row : r.rows)
        if (name == row.name) return row;
    throw std::runtime_error("no row " + std::string(name));
}

TEST(CheckList, VideoCdStreamPassesEveryRow) {
    const CheckListResult r = JudgeCheckList(VideoCdFields(), kVideoCdFile);
    EXPECT_TRUE(r.allPassed);
    for (const CheckRowResult& row : r.rows) EXPECT_TRUE(row.passed) << row.name;
    // The caption ends with the dot leader and a space; the verdict is written after it.
    EXPECT_EQ(r.rows.front().caption, std::string("ビデオパディングパック ・・・ "));
    EXPECT_EQ(r.rows.back().name, std::string("AudioPackSize"));
}

TEST(CheckList, EachRuleJudgesTheFieldAsShown) {
    // Each case edits one field of the passing baseline. So the whole verdict must equal that one
    // row's verdict, and the explanation must be empty exactly when the row passes. A lower bit
    // rate of 800000 passes, and so does the width "352px". An unset aspect ratio fails.
    struct Case {
        const char* row;
        void (*edit)(FieldValues&);
        bool passes;
    } cases[] = {
        {"VideoBitRate", [](FieldValues& f) { f.VideoBitRate = "800000"; }, true},
        {"FrameSize", [](FieldValues& f) { f.FrameHeight = "288"; }, false},
        {"FrameSize", [](FieldValues& f) { f.FrameWidth = "352px"; }, true},
        {"AspectRatio", [](FieldValues& f) { f.AspectRatio.reset(); }, false},
        {"VBVBuffer", [](FieldValues& f) { f.VBVBuffer = "47104"; }, false},
        {"AudioBitRate", [](FieldValues& f) { f.SelectText(CodeList::AudioBitRate, "Free"); }, false},
        {"SamplingRate", [](FieldValues& f) { f.SelectText(CodeList::SamplingRate, "48000"); }, false},
    };
    for (const Case& c : cases) {
        FieldValues fields = VideoCdFields();
        c.edit(fields);
        const CheckListResult r = JudgeCheckList(fields, kVideoCdFile);
        const CheckRowResult& row = RowNamed(r, c.row);
        EXPECT_EQ(row.passed, c.passes) << c.row;
        EXPECT_EQ(row.explanation.empty(), c.passes) << c.row;
        EXPECT_EQ(r.allPassed, c.passes) << c.row;
    }
}

TEST(CheckList, TextListsTheRowsWithTheExplanationsOfFailures) {
    CheckListFileValues file = kVideoCdFile;
    file.VideoPackSize = 2048;
    const std::string text = FormatCheckList(JudgeCheckList(VideoCdFields(), file));
    // Each row is its caption followed by 問題なし or 規格外. A failing row adds its explanation on the
    // next line, indented by two spaces. The text is compared up to the audio padding row, and the
    // last line is compared on its own.
    EXPECT_EQ(text.substr(0, text.find("オーディオパディング")),
              "ビデオパディングパック ・・・ 問題なし\n"
              "フレームサイズ ・・・ 問題なし\n"
              "アスペクト比 ・・・ 問題なし\n"
              "ＶＢＶバッファサイズ ・・・ 問題なし\n"
              "フレームレート ・・・ 問題なし\n"
              "ビデオビットレート ・・・ 問題なし\n"
              "ビデオパックサイズ ・・・ 規格外\n"
              "  Video-CDの規格ではビデオパックサイズは2324Bytesです。値をそろえる場合は、何らかのソフトでReMultiplexしてください。\n");
    const std::string last = "オーディオパックサイズ ・・・ 問題なし\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(CheckList, MascotHearsTheFailuresInRuleOrder) {
    FieldValues fields = VideoCdFields();
    fields.VideoBitRate = "2000000";
    CheckListFileValues file = kVideoCdFile;
    file.HasAudioPaddingPack = false;
    file.AudioPackSize = 2279;

    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    std::string pending = "left over";
    // The pending text is emptied even though it held text before the call.
    const CheckListResult r = RunCheckList(fields, file, pending, mascot);
    EXPECT_EQ(pending, "");
    EXPECT_FALSE(r.allPassed);
    ASSERT_EQ(mascot.scripts.size(), 1u);
    // A single script holds the opening, then one passage per failure in rule order, then the
    // closing. The failures come out as audio padding, bit rate, audio pack size, not in the order
    // the test set them.
    EXPECT_EQ(mascot.scripts[0],
              "\\h\\s[0]Video-CD(NTSC)への適合性を判定します。\\w8\\n"
              "\\h\\s[0]\\w8\\w8\\cオーディオのパディングパックが見つかりません。\\nこれは有った方がいいと思うんだけど・・・。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"
              "\\h\\s[0]\\w8\\w8\\cビットレートが高すぎます。\\w8\\u\\s[10]\\cこの方が画質が良いけどな・・・。"
              "\\h\\s[0]\\w8\\w8\\cオーディオのパックサイズが違ってるよ。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"
              "\\w8\\w8\\w8\\u\\c\\h\\s[0]\\c判定が終わりました。");
}

TEST(CheckList, MascotHearsOneScriptWhenAllPassAndNothingIsShownWithoutIt) {
    test::ScriptedInteraction mascot;
    mascot.mascotAvailable = true;
    std::string pending;
    RunCheckList(VideoCdFields(), kVideoCdFile, pending, mascot);
    // When every row passes, the mascot gets one script with a different ending and nothing else.
    EXPECT_EQ(mascot.events, std::vector<std::string>{
        "script: \\h\\s[0]Video-CD(NTSC)への適合性を判定します。\\n\\n\\h\\s[0]\\w8\\w8問題なさそう。\\w8\\u\\s[10]つまらんな。"});

    // A ScriptedInteraction left at its defaults has no mascot, and no event is recorded whatever
    // the verdicts.
    test::ScriptedInteraction none;
    FieldValues mono = VideoCdFields();
    mono.SelectText(CodeList::AudioMode, "モノラル");
    RunCheckList(mono, kVideoCdFile, pending, none);
    EXPECT_TRUE(none.events.empty());
}

}  // namespace
}  // namespace tolvane
