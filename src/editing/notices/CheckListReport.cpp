/*
 * Turns the verdicts of JudgeVideoCdRules into the check list's rows and the mascot's script.
 * kRows gives every row as passed, in screen order. JudgeCheckList walks kRules in judging order,
 * and for each failed row it takes the PAL wording when the system is PAL, marks the row failed
 * with its explanation and appends its script. FormatCheckList renders the rows as text, and
 * RunCheckList sends the script only when a mascot is available and empties the caller's pending
 * script in either case.
 */
#include "editing/notices/CheckListReport.h"

#include "common/Translate.h"
#include "notify/Interaction.h"

namespace tolvane {
namespace {

// Rows are indexed by the numeric value of CheckRow, so this order must follow that enum. Every
// row starts passed with an empty explanation.
const std::array<CheckRowResult, kCheckRows> kRows{{
    {"VideoPadding", N_("ビデオパディングパック ・・・ "), true, {}},
    {"FrameSize", N_("フレームサイズ ・・・ "), true, {}},
    {"AspectRatio", N_("アスペクト比 ・・・ "), true, {}},
    {"VBVBuffer", N_("ＶＢＶバッファサイズ ・・・ "), true, {}},
    {"FrameRate", N_("フレームレート ・・・ "), true, {}},
    {"VideoBitRate", N_("ビデオビットレート ・・・ "), true, {}},
    {"VideoPackSize", N_("ビデオパックサイズ ・・・ "), true, {}},
    {"AudioPadding", N_("オーディオパディングパック ・・・ "), true, {}},
    {"AudioBitRate", N_("オーディオビットレート ・・・ "), true, {}},
    {"SamplingRate", N_("サンプリング周波数 ・・・ "), true, {}},
    {"AudioMode", N_("チャンネルモード ・・・ "), true, {}},
    {"AudioPackSize", N_("オーディオパックサイズ ・・・ "), true, {}},
}};

// Only the system name from SystemName differs between NTSC and PAL.
std::string OpeningScript(syntax::vcd::VideoSystem system) {
    return std::string("\\h\\s[0]Video-CD(") + syntax::vcd::SystemName(system) +
           ")への適合性を判定します。\\w8\\n";
}
// Sent in place of the pending script and the closing text when no rule failed, so it repeats the
// opening itself.
std::string AllPassedScript(syntax::vcd::VideoSystem system) {
    return std::string("\\h\\s[0]Video-CD(") + syntax::vcd::SystemName(system) +
           ")への適合性を判定します。\\n\\n\\h\\s[0]"
           "\\w8\\w8問題なさそう。\\w8\\u\\s[10]つまらんな。";
}
// Appended after the failure scripts, and only when at least one rule failed.
constexpr const char* kClosingScript = "\\w8\\w8\\w8\\u\\c\\h\\s[0]\\c判定が終わりました。";

// The explanation is marked for translation, while the script is used untranslated.
struct Rule {
    CheckRow row;
    const char* explanation;
    const char* script;
};

// In the order the rules are judged (kCheckRuleOrder).
constexpr Rule kRules[] = {
    {CheckRow::VideoPadding, N_("ビデオのパディングパックが見つかりません。"),
     "\\h\\s[0]"
     "\\w8\\w8\\cビデオのパディングパックが見つかりません。\\nこれは有った方がいいと思うんだけど・"
     "・・。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::AudioPadding, N_("オーディオのパディングパックが見つかりません。"),
     "\\h\\s[0]"
     "\\w8\\w8\\cオーディオのパディングパックが見つかりません。\\nこれは有った方がいいと思うんだけ"
     "ど・・・。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::FrameSize, N_("Video-CDの規格では解像度は352*240です。"),
     "\\h\\s[0]\\w8\\w8\\c解像度が352×240じゃないです。\\w8\\u\\s[10]"
     "\\c352×240に書き換えちゃえば？"},
    {CheckRow::AspectRatio, N_("Video-CDの規格ではアスペクト比は1.0950です。"),
     "\\h\\s[0]\\w8\\w8\\cアスペクト比がダメみたい。\\w8\\u\\s[10]\\c1."
     "0950にしておいた方が良いよ。"},
    {CheckRow::VBVBuffer,
     N_("Video-"
        "CDの規格ではVBVバッファサイズは40960Bytesです。値が違っても問題ない場合が多いようです。"),
     "\\h\\s[0]"
     "\\w8\\w8\\cVBVバッファが規格外だけど気にしないで。\\n本当は40960バイトだけど。\\w8\\u\\s[10]"
     "\\c・・・問題ない場合が多いからな。"},
    {CheckRow::FrameRate, N_("Video-CDの規格ではフレームレートは23.976fps又は29.97fpsです。"),
     "\\h\\s[0]\\w8\\w8\\cフレームレートが変です。\\w8\\u\\s[10]\\c再エンコードした方が良いな。"},
    {CheckRow::VideoBitRate, N_("Video-CDの規格ではビデオビットレートは1150000bpsです。"),
     "\\h\\s[0]\\w8\\w8\\cビットレートが高すぎます。\\w8\\u\\s[10]"
     "\\cこの方が画質が良いけどな・・・。"},
    {CheckRow::VideoPackSize,
     N_("Video-"
        "CDの規格ではビデオパックサイズは2324Bytesです。値をそろえる場合は、何らかのソフトでReMulti"
        "ple"
        "xしてください。"),
     "\\h\\s[0]\\w8\\w8\\cビデオのパックサイズが違ってる。\\w8\\u\\s[10]"
     "\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::AudioBitRate, N_("Video-CDの規格ではオーディオビットレートは224000bpsです。"),
     "\\h\\s[0]\\w8\\w8\\cオーディオのビットレートが違ってます。\\w8\\u\\s[10]"
     "\\c一応、書き換えておけば？"},
    {CheckRow::SamplingRate, N_("Video-CDの規格ではオーディオのサンプリング周波数は44100Hzです。"),
     "\\h\\s[0]\\w8\\w8\\cサンプリング周波数が違ってます。\\w8\\u\\s[10]\\c44."
     "1kHzにした方が良いよ。"},
    {CheckRow::AudioMode,
     N_("Video-CDの規格ではオーディオのチャンネルモードはステレオ又はデュアルチャンネルです。"),
     "\\h\\s[0]\\w8\\w8\\cオーディオのモードが違ってます。\\w8\\u\\s[10]\\cモノラル？"},
    {CheckRow::AudioPackSize,
     N_("Video-"
        "CDの規格ではオーディオパックサイズは2324Bytesです。値をそろえる場合は、何らかのソフトでReM"
        "ult"
        "iplexしてください。"),
     "\\h\\s[0]\\w8\\w8\\cオーディオのパックサイズが違ってるよ。\\w8\\u\\s[10]"
     "\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
};

// The rows whose words differ for a PAL stream: its frame size and aspect ratio. (A PAL stream
// is one at 25 frames/s, so its frame rate row always passes.)
constexpr Rule kPalRules[] = {
    {CheckRow::FrameSize, N_("Video-CDの規格では解像度は352*288です。"),
     "\\h\\s[0]\\w8\\w8\\c解像度が352×288じゃないです。\\w8\\u\\s[10]"
     "\\c352×288に書き換えちゃえば？"},
    {CheckRow::AspectRatio, N_("Video-CDの規格ではアスペクト比は0.9157です。"),
     "\\h\\s[0]\\w8\\w8\\cアスペクト比がダメみたい。\\w8\\u\\s[10]\\c0."
     "9157にしておいた方が良いよ。"},
};

// A linear search of kPalRules: a row that is not there, FrameRate for example, keeps its NTSC
// wording even for PAL.
const Rule& RuleFor(const Rule& rule, syntax::vcd::VideoSystem system) {
    if (system == syntax::vcd::VideoSystem::Pal)
        for (const Rule& pal : kPalRules)
            if (pal.row == rule.row) return pal;
    return rule;
}

}  // namespace

std::string CheckListTitle(syntax::vcd::VideoSystem system) {
    return system == syntax::vcd::VideoSystem::Pal ? N_("ＶＣＤ適応性リスト(PAL)")
                                                   : N_("ＶＣＤ適応性リスト(NTSC)");
}

CheckListResult JudgeCheckList(const FieldValues& fields, const CheckListFileValues& file) {
    const CheckVerdicts verdicts = JudgeVideoCdRules(fields, file);
    // The result starts as all rows passed, with the opening script for the judged system.
    CheckListResult result{kRows, true, verdicts.system, OpeningScript(verdicts.system)};
    for (const Rule& judged : kRules) {
        if (verdicts.Passed(judged.row)) continue;
        const Rule& rule = RuleFor(judged, verdicts.system);
        // The row is found by its enum value, which relies on the order of kRows.
        CheckRowResult& row = result.rows[static_cast<std::size_t>(rule.row)];
        row.passed = false;
        // The explanation is stored in its untranslated form, and FormatCheckList translates it.
        row.explanation = rule.explanation;
        // Scripts follow the judging order, not the screen order: if FrameSize and AudioPadding
        // both fail, the AudioPadding script comes first.
        result.pendingScript += rule.script;
        result.allPassed = false;
    }
    return result;
}

std::string FormatCheckList(const CheckListResult& result) {
    std::string text;
    for (const CheckRowResult& row : result.rows) {
        text += Tr(row.caption);
        text += Tr(row.passed ? kCheckPassed : kCheckFailed);
        text += '\n';
        // Only failed rows get the indented explanation line.
        if (!row.passed) text += "  " + Tr(row.explanation) + "\n";
    }
    return text;
}

CheckListResult RunCheckList(const FieldValues& fields, const CheckListFileValues& file,
                             std::string& pendingScript, Interaction& interaction) {
    CheckListResult result = JudgeCheckList(fields, file);
    // The caller sees the script before it is sent; result.pendingScript still holds it after the
    // clear below.
    pendingScript = result.pendingScript;
    // Without a mascot nothing is shown, but the judgement and its result stand.
    if (interaction.MascotAvailable()) {
        if (result.allPassed)
            interaction.SendScript(AllPassedScript(result.system));
        else
            interaction.SendScript(pendingScript + kClosingScript);
    }
    // Cleared whether or not anything was sent, so the next run starts from an empty script.
    pendingScript.clear();
    return result;
}

}  // namespace tolvane
