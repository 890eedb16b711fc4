/*
 * Puts the VBV model's outcome into words for the user. The verdict is chosen in a fixed order:
 * any violation fails the stream, then an empty stream or the first unmodelled part makes it not
 * judged, else it passes. The chosen text becomes the row and explanation that the window and
 * command line show. Every text goes through Tr.
 */
#include "bitrate/notices/BitrateNotices.h"

#include <cmath>

#include "common/Numbers.h"
#include "common/Translate.h"

namespace tolvane::bitrate_notices {
namespace {

// Bits to bytes rounded up, so a shortfall of 9 bits reads as 2 bytes, never 0.
std::string Bytes(double bits) { return FormatInteger(std::ceil(bits / 8)); }

}  // namespace

std::string DescribeViolation(const VbvViolation& violation) {
    // The picture counts in decode order from 0, and the time is shown to three decimals.
    const std::string picture = std::to_string(violation.picture);
    const std::string time = FormatFixed(violation.time, 3);
    if (violation.kind == VbvViolationKind::Underflow)
        return Fill(
            Tr("ピクチャ %s (%s秒) でＶＢＶバッファがアンダーフローします (不足 %sバイト)。"),
            {picture, time, Bytes(violation.bits)});
    return Fill(Tr("ピクチャ %s (%s秒) でＶＢＶバッファがオーバーフローします (超過 %sバイト)。"),
                {picture, time, Bytes(violation.bits)});
}

std::string DescribeUnmodelled(VbvPartState state) {
    switch (state) {
        // A modelled part has no reason, so it falls through to the empty string.
        case VbvPartState::Modelled:
            break;
        case VbvPartState::NoSequenceHeader:
            return Tr("シーケンスヘッダが見つからないため、ＶＢＶモデルを判定できません。");
        case VbvPartState::VariableBitRate:
            return Tr("可変ビットレートのため、ＶＢＶモデルを判定できません。");
        case VbvPartState::NoBufferSize:
            return Tr("ＶＢＶバッファサイズが0のため、ＶＢＶモデルを判定できません。");
        case VbvPartState::NoFrameRate:
            return Tr("フレームレートが不正なため、ＶＢＶモデルを判定できません。");
    }
    return {};
}

VbvVerdict JudgeVbv(const CodedPictures& stream, const VbvResult& vbv) {
    VbvVerdict verdict;
    // Violations win even when other parts were not modelled. Only the first is described and the
    // rest are counted: with three violations, " ほか 2 か所。" is appended.
    if (!vbv.violations.empty()) {
        verdict.result = VbvVerdict::Result::Failed;
        verdict.row = std::string(Tr(kVbvRowCaption)) + Tr(kVbvFailed);
        verdict.explanation = DescribeViolation(vbv.violations.front());
        if (vbv.violations.size() > 1)
            verdict.explanation +=
                Fill(Tr(" ほか %s か所。"), {std::to_string(vbv.violations.size() - 1)});
        return verdict;
    }
    // Without pictures no part can be modelled, so this reason comes before any part's own.
    if (stream.pictures.empty()) {
        verdict.result = VbvVerdict::Result::NotJudged;
        verdict.row = std::string(Tr(kVbvRowCaption)) + Tr(kVbvNotJudged);
        verdict.explanation = Tr(kNoPictures);
        return verdict;
    }
    // Only the first unmodelled part is explained; later ones are not mentioned.
    for (const VbvPart& part : vbv.parts) {
        if (part.state == VbvPartState::Modelled) continue;
        verdict.result = VbvVerdict::Result::NotJudged;
        verdict.row = std::string(Tr(kVbvRowCaption)) + Tr(kVbvNotJudged);
        verdict.explanation = DescribeUnmodelled(part.state);
        return verdict;
    }
    // result keeps its default of Passed and explanation stays empty.
    verdict.row = std::string(Tr(kVbvRowCaption)) + Tr(kVbvPassed);
    return verdict;
}

}  // namespace tolvane::bitrate_notices
