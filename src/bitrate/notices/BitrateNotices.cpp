#include "bitrate/notices/BitrateNotices.h"

#include <cmath>

#include "common/Numbers.h"

namespace tolvane::bitrate_notices {
namespace {

std::string Bytes(double bits) { return FormatInteger(std::ceil(bits / 8)); }

}  // namespace

std::string DescribeViolation(const VbvViolation& violation) {
    const std::string where = "ピクチャ " + std::to_string(violation.picture) + " (" +
                              FormatFixed(violation.time, 3) + "秒) で";
    if (violation.kind == VbvViolationKind::Underflow)
        return where + "ＶＢＶバッファがアンダーフローします (不足 " + Bytes(violation.bits) +
               "バイト)。";
    return where + "ＶＢＶバッファがオーバーフローします (超過 " + Bytes(violation.bits) +
           "バイト)。";
}

std::string DescribeUnmodelled(VbvPartState state) {
    switch (state) {
        case VbvPartState::Modelled:
            break;
        case VbvPartState::NoSequenceHeader:
            return "シーケンスヘッダが見つからないため、ＶＢＶモデルを判定できません。";
        case VbvPartState::VariableBitRate:
            return "可変ビットレートのため、ＶＢＶモデルを判定できません。";
        case VbvPartState::NoBufferSize:
            return "ＶＢＶバッファサイズが0のため、ＶＢＶモデルを判定できません。";
        case VbvPartState::NoFrameRate:
            return "フレームレートが不正なため、ＶＢＶモデルを判定できません。";
    }
    return {};
}

VbvVerdict JudgeVbv(const CodedPictures& stream, const VbvResult& vbv) {
    VbvVerdict verdict;
    if (!vbv.violations.empty()) {
        verdict.result = VbvVerdict::Result::Failed;
        verdict.row = std::string(kVbvRowCaption) + kVbvFailed;
        verdict.explanation = DescribeViolation(vbv.violations.front());
        if (vbv.violations.size() > 1)
            verdict.explanation += " ほか " + std::to_string(vbv.violations.size() - 1) + " か所。";
        return verdict;
    }
    if (stream.pictures.empty()) {
        verdict.result = VbvVerdict::Result::NotJudged;
        verdict.row = std::string(kVbvRowCaption) + kVbvNotJudged;
        verdict.explanation = kNoPictures;
        return verdict;
    }
    for (const VbvPart& part : vbv.parts) {
        if (part.state == VbvPartState::Modelled) continue;
        verdict.result = VbvVerdict::Result::NotJudged;
        verdict.row = std::string(kVbvRowCaption) + kVbvNotJudged;
        verdict.explanation = DescribeUnmodelled(part.state);
        return verdict;
    }
    verdict.row = std::string(kVbvRowCaption) + kVbvPassed;
    return verdict;
}

}  // namespace tolvane::bitrate_notices
