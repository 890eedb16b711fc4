// What the bit-rate analysis tells the user, shared by its window and tolvane-cli: the failure
// messages and the video buffer verdict in words (the check list's extra row and its
// explanation). The analysis speaks through plain message boxes only.
#pragma once

#include <string>

#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"
#include "common/Translate.h"

namespace tolvane::bitrate_notices {

// The chosen file cannot be opened or is not a regular file.
inline constexpr const char* kBadFileName = N_("ファイル名が不正です。");
// Reading the file failed part-way.
inline constexpr const char* kReadFailed = N_("ファイルの読み込みに失敗しました。");
// The file holds no picture of an MPEG video stream.
inline constexpr const char* kNoPictures = N_("ビデオのピクチャが見つかりません。");

// An exported image or table could not be written (or put in place).
inline constexpr const char* kExportFailed = N_("ファイルの書き込みに失敗しました。");

// The check list's row after its twelve.
inline constexpr const char* kVbvRowCaption = N_("ＶＢＶモデル ・・・ ");
inline constexpr const char* kVbvPassed = N_("問題なし");
inline constexpr const char* kVbvFailed = N_("規格外");
inline constexpr const char* kVbvNotJudged = N_("判定不可");

struct VbvVerdict {
    enum class Result { Passed, Failed, NotJudged } result = Result::Passed;
    std::string row;          // caption and result
    std::string explanation;  // the first violation, or why nothing was judged (empty: passed)
};

VbvVerdict JudgeVbv(const CodedPictures& stream, const VbvResult& vbv);

// "ピクチャ 12 (0.400秒) でＶＢＶバッファがアンダーフローします (不足 1,234バイト)。"
std::string DescribeViolation(const VbvViolation& violation);

// Why a part was not modelled.
std::string DescribeUnmodelled(VbvPartState state);

}  // namespace tolvane::bitrate_notices
