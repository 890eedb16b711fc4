#include "editing/notices/CheckListReport.h"

#include "notify/Interaction.h"

namespace tolvane {
namespace {

const std::array<CheckRowResult, kCheckRows> kRows{{
    {"VideoPadding", "ビデオパディングパック ・・・ ", true, {}},
    {"FrameSize", "フレームサイズ ・・・ ", true, {}},
    {"AspectRatio", "アスペクト比 ・・・ ", true, {}},
    {"VBVBuffer", "ＶＢＶバッファサイズ ・・・ ", true, {}},
    {"FrameRate", "フレームレート ・・・ ", true, {}},
    {"VideoBitRate", "ビデオビットレート ・・・ ", true, {}},
    {"VideoPackSize", "ビデオパックサイズ ・・・ ", true, {}},
    {"AudioPadding", "オーディオパディングパック ・・・ ", true, {}},
    {"AudioBitRate", "オーディオビットレート ・・・ ", true, {}},
    {"SamplingRate", "サンプリング周波数 ・・・ ", true, {}},
    {"AudioMode", "チャンネルモード ・・・ ", true, {}},
    {"AudioPackSize", "オーディオパックサイズ ・・・ ", true, {}},
}};

constexpr const char* kOpeningScript = "\\h\\s[0]Video-CD(NTSC)への適合性を判定します。\\w8\\n";
constexpr const char* kAllPassedScript =
    "\\h\\s[0]Video-CD(NTSC)への適合性を判定します。\\n\\n\\h\\s[0]\\w8\\w8問題なさそう。\\w8\\u\\s[10]つまらんな。";
constexpr const char* kClosingScript = "\\w8\\w8\\w8\\u\\c\\h\\s[0]\\c判定が終わりました。";

struct Rule {
    CheckRow row;
    const char* explanation;
    const char* script;
};

// In the order the rules are judged (kCheckRuleOrder).
constexpr Rule kRules[] = {
    {CheckRow::VideoPadding, "ビデオのパディングパックが見つかりません。",
     "\\h\\s[0]\\w8\\w8\\cビデオのパディングパックが見つかりません。\\nこれは有った方がいいと思うんだけど・・・。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::AudioPadding, "オーディオのパディングパックが見つかりません。",
     "\\h\\s[0]\\w8\\w8\\cオーディオのパディングパックが見つかりません。\\nこれは有った方がいいと思うんだけど・・・。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::FrameSize, "Video-CDの規格では解像度は352*240です。",
     "\\h\\s[0]\\w8\\w8\\c解像度が352×240じゃないです。\\w8\\u\\s[10]\\c352×240に書き換えちゃえば？"},
    {CheckRow::AspectRatio, "Video-CDの規格ではアスペクト比は1.0950です。",
     "\\h\\s[0]\\w8\\w8\\cアスペクト比がダメみたい。\\w8\\u\\s[10]\\c1.0950にしておいた方が良いよ。"},
    {CheckRow::VBVBuffer,
     "Video-CDの規格ではVBVバッファサイズは40960Bytesです。値が違っても問題ない場合が多いようです。",
     "\\h\\s[0]\\w8\\w8\\cVBVバッファが規格外だけど気にしないで。\\n本当は40960バイトだけど。\\w8\\u\\s[10]\\c・・・問題ない場合が多いからな。"},
    {CheckRow::FrameRate, "Video-CDの規格ではフレームレートは23.976fps又は29.97fpsです。",
     "\\h\\s[0]\\w8\\w8\\cフレームレートが変です。\\w8\\u\\s[10]\\c再エンコードした方が良いな。"},
    {CheckRow::VideoBitRate, "Video-CDの規格ではビデオビットレートは1150000bpsです。",
     "\\h\\s[0]\\w8\\w8\\cビットレートが高すぎます。\\w8\\u\\s[10]\\cこの方が画質が良いけどな・・・。"},
    {CheckRow::VideoPackSize,
     "Video-CDの規格ではビデオパックサイズは2324Bytesです。値をそろえる場合は、何らかのソフトでReMultiplexしてください。",
     "\\h\\s[0]\\w8\\w8\\cビデオのパックサイズが違ってる。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
    {CheckRow::AudioBitRate, "Video-CDの規格ではオーディオビットレートは224000bpsです。",
     "\\h\\s[0]\\w8\\w8\\cオーディオのビットレートが違ってます。\\w8\\u\\s[10]\\c一応、書き換えておけば？"},
    {CheckRow::SamplingRate, "Video-CDの規格ではオーディオのサンプリング周波数は44100Hzです。",
     "\\h\\s[0]\\w8\\w8\\cサンプリング周波数が違ってます。\\w8\\u\\s[10]\\c44.1kHzにした方が良いよ。"},
    {CheckRow::AudioMode,
     "Video-CDの規格ではオーディオのチャンネルモードはステレオ又はデュアルチャンネルです。",
     "\\h\\s[0]\\w8\\w8\\cオーディオのモードが違ってます。\\w8\\u\\s[10]\\cモノラル？"},
    {CheckRow::AudioPackSize,
     "Video-CDの規格ではオーディオパックサイズは2324Bytesです。値をそろえる場合は、何らかのソフトでReMultiplexしてください。",
     "\\h\\s[0]\\w8\\w8\\cオーディオのパックサイズが違ってるよ。\\w8\\u\\s[10]\\cビデオCDのストリームでマルチプレクスすれば、だいじょうぶ。"},
};

}  // namespace

CheckListResult JudgeCheckList(const FieldValues& fields, const CheckListFileValues& file) {
    const CheckVerdicts verdicts = JudgeVideoCdRules(fields, file);
    CheckListResult result{kRows, true, kOpeningScript};
    for (const Rule& rule : kRules) {
        if (verdicts.Passed(rule.row)) continue;
        CheckRowResult& row = result.rows[static_cast<std::size_t>(rule.row)];
        row.passed = false;
        row.explanation = rule.explanation;
        result.pendingScript += rule.script;
        result.allPassed = false;
    }
    return result;
}

std::string FormatCheckList(const CheckListResult& result) {
    std::string text;
    for (const CheckRowResult& row : result.rows) {
        text += row.caption;
        text += row.passed ? kCheckPassed : kCheckFailed;
        text += '\n';
        if (!row.passed) text += "  " + row.explanation + "\n";
    }
    return text;
}

CheckListResult RunCheckList(const FieldValues& fields, const CheckListFileValues& file,
                             std::string& pendingScript, Interaction& interaction) {
    CheckListResult result = JudgeCheckList(fields, file);
    pendingScript = result.pendingScript;
    if (interaction.MascotAvailable()) {
        if (result.allPassed)
            interaction.SendScript(kAllPassedScript);
        else
            interaction.SendScript(pendingScript + kClosingScript);
    }
    pendingScript.clear();
    return result;
}

}  // namespace tolvane
