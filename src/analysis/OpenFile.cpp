/*
 * Derives what the main window and the command line show for one file. It sorts a file by its
 * first bytes, runs the stream scanner, and builds the shown comment, the play time and frame
 * count texts, the estimated video bit rate and the report. AnalyseMpegFile and AnalyseTrack fill
 * a FileAnalysis up to the frame count, and both end in ApplyFrameCount. ApplyFrameCount is also
 * the step to call again when a count arrives later, because the texts, the report and the
 * estimate all read the record's FrameCount and PlayTimeMs.
 */
#include "analysis/OpenFile.h"

#include <filesystem>
#include <system_error>

#include "analysis/RecoveryPath.h"
#include "analysis/StreamScanner.h"
#include "common/FileReader.h"
#include "common/Numbers.h"
#include "common/Sjis.h"
#include "common/Translate.h"
#include "common/Version.h"
#include "media/MediaLength.h"
#include "syntax/PackHeader.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

// An unknown code gives an empty text, so the report lines and the estimate still build.
std::string ListText(CodeList list, int code) { return TextOfCode(list, code).value_or(""); }

// The code of one character in code page 932, as the length prefix of a comment is read: a
// one-byte character (ASCII, half-width kana) gives its byte, a two-byte one lead × 256 + trail.
unsigned CodePageCode(char16_t c) {
    unsigned code = 0;
    // Folds the bytes big-endian: a two-byte character with lead 0x82 and trail 0xA0 gives 0x82A0.
    for (const char b : Utf16ToSjis(std::u16string_view(&c, 1)))
        code = code * 256 + static_cast<unsigned char>(b);
    return code;
}

}  // namespace

FileKind KindOfFileHead(std::string_view head) {
    if (head.starts_with(syntax::kMpeg1FileStart)) return FileKind::Mpeg;
    if (syntax::vcd::IsDatFile(head)) return FileKind::Dat;
    return FileKind::None;
}

std::string RecoveryFilePath(std::string_view mpegFileName) {
    return RecoveryPathFor(mpegFileName, /*replaceDat=*/true);
}

std::string DisplayedComment(std::string_view comment) {
    // The search is over UTF-8 bytes. A zero byte there can only be the character U+0000, so this
    // byte index also cuts the text correctly in the fallback.
    const std::size_t nul = comment.find('\0');
    if (nul == std::string_view::npos) return std::string(comment);
    // A NUL hides the rest of the text; encoders that write a two-character length before the
    // text (high byte, low byte) make the box show the last L characters instead.
    const std::u16string chars = Utf8ToUtf16(comment);
    // Tries a prefix at each start i from 0 to 19. The condition i + 1 < size keeps both prefix
    // characters in range and makes size - (i + 2) non-negative.
    for (std::size_t i = 0; i < 20 && i + 1 < chars.size(); ++i) {
        // Example: codes 0x01 and 0x04 give L = 256 + 4 = 260, which matches when exactly 260
        // characters follow the pair. The first i that matches wins.
        const std::size_t length = 256u * CodePageCode(chars[i]) + CodePageCode(chars[i + 1]);
        if (chars.size() - (i + 2) == length) return Utf16ToUtf8(chars.substr(i + 2));
    }
    // When no prefix fits, the result is the text before the NUL, with the NUL left out.
    return std::string(comment.substr(0, nul));
}

// Example: a PlayTimeMs of 12345 is passed as 12.345 seconds and shown with two decimals.
std::string PlayTimeText(const MpegInfo& info) { return Format0_00(info.PlayTimeMs / 1000.0); }

std::string FrameCountText(const MpegInfo& info) { return std::to_string(info.FrameCount); }

std::string EstimatedVideoBitRateText(std::uint64_t fileSize, const MpegInfo& info) {
    // T is read back from the shown text, so the estimate uses the play time as displayed, not
    // PlayTimeMs itself.
    const double t = ReadLeadingNumber(PlayTimeText(info));
    const double p = info.VideoPackSize;
    const double a = ReadLeadingNumber(ListText(CodeList::AudioBitRate, info.AudioBitRateIndex));
    // P only guards the formula; its value does not enter it. T = 0 also covers a file whose
    // frames were not counted.
    if (p == 0 || t == 0) return "0";
    const double s = static_cast<double>(fileSize);
    // Example with S = 1,000,000, T = 10 and A = 224: 1000 × 0.9853515625 / 10 = 98.53515625.
    // Minus 0.028 that is 98.50715625, and × 8 it is 788.05725. Rounded it is 788, and the text is
    // "788000".
    return FormatInteger(1000 * RoundHalfEven(8 * (s / 1000 * 0.9853515625 / t - a / 1000 / 8)));
}

std::string BuildReportText(std::string_view fileName, const MpegInfo& info,
                            std::string_view shownComment, bool translated) {
    // The labels always start from the untranslated strings; only `translated` routes them through
    // Tr.
    const auto label = [translated](const char* text) {
        return std::string(translated ? Tr(text) : text);
    };
    // The channel mode's list text also goes through `label`, so a translated report translates it
    // too. The other list texts stay as the tables hold them.
    const std::string lines[] = {
        std::string("Tolvane Version ") + VersionText(),
        "",
        label(N_("ファイル名 : ")) + std::string(fileName),
        "",
        label(N_("---ビデオ---")),
        label(N_("フレームサイズ　: ")) + std::to_string(info.FrameWidth) + "×" +
            std::to_string(info.FrameHeight),
        label(N_("アスペクト比　　: ")) + ListText(CodeList::AspectRatio, info.AspectRatioCode),
        label(N_("ＶＢＶバッファ　: ")) + std::to_string(info.VbvBufferSize) + " Bytes",
        label(N_("フレームレート　: ")) + ListText(CodeList::FrameRate, info.FrameRateCode) +
            " fps",
        label(N_("ビットレート　　: ")) + std::to_string(info.VideoBitRate) + " bps",
        label(N_("総フレーム数　　: ")) + FrameCountText(info) + " Frames",
        label(N_("再生時間　　　　: ")) + PlayTimeText(info) + " Seconds",
        label(N_("パックサイズ　　: ")) + std::to_string(info.VideoPackSize) + " Bytes",
        label(N_("Ｍｕｘレート　　: ")) + std::to_string(info.MuxRate) + " Bytes",
        label(N_("---オーディオ---")),
        label(N_("ビットレート　　　　: ")) +
            ListText(CodeList::AudioBitRate, info.AudioBitRateIndex) + " bps",
        label(N_("サンプリング周波数　: ")) +
            ListText(CodeList::SamplingRate, info.SamplingRateIndex) + " Hz",
        label(N_("チャンネルモード　　: ")) +
            label(ListText(CodeList::AudioMode, info.AudioModeIndex).c_str()),
        label(N_("パックサイズ　　　　: ")) + std::to_string(info.AudioPackSize) + " Bytes",
        label(N_("---コメント---")),
        std::string(shownComment),
    };
    std::string text;
    // CR LF goes before every line but the first. With an empty shown comment, the text therefore
    // ends with that CR LF.
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

FileAnalysis AnalyseMpegFile(const std::string& path, MediaCommands& media,
                             const AnalyseOptions& options) {
    FileAnalysis out;
    // Returns a copy of `out` marked Unreadable, carrying the reader's error text. At each point
    // where it is used, nothing else in `out` has been filled yet.
    auto unreadable = [&](std::string reason) {
        out.result = OpenResult::Unreadable;
        out.reason = std::move(reason);
        return out;
    };

    // The file is opened once: its head (up to 15 bytes; an empty file reads fine and fails the
    // kind test), the scan and the count read it through the same reader.
    FileReader file(path, kDefaultWalkBlockSize);
    if (!file.Ok()) return unreadable(file.Reason());
    // Positions are 1-based, so this reads bytes 1 to 15.
    const std::string head = file.Read(1, 15);
    if (!file.Ok()) return unreadable(file.Reason());
    // The size is taken before the scan; it becomes S of the estimate.
    const auto fileSize = static_cast<std::uint64_t>(file.Size());

    // With checkKind false, the head is read but not tested, so any readable file goes on to the
    // scan.
    if (options.checkKind) {
        switch (KindOfFileHead(head)) {
            case FileKind::Mpeg:
                break;
            case FileKind::Dat:
                // The caller converts a DAT file. Here `out` keeps an unfilled record and no
                // reason.
                out.result = OpenResult::DatFile;
                return out;
            case FileKind::None:
                out.result = OpenResult::NotMpeg;
                return out;
        }
    }

    // Counted now by the media service: one pass reads the headers and counts the pictures, and
    // the service's open takes that count instead of reading the file again. Otherwise the pass
    // stops once the headers and the comment are known.
    const bool countInPass = options.countFrames && !options.frameCounter;
    // This uses the same reader as the head read, so the file is not opened again.
    ScanFileResult scan = ScanStreamFile(file, path, countInPass);
    if (!scan.readable) return unreadable(scan.reason);
    out.info = std::move(scan.info);
    out.result = OpenResult::Analysed;
    out.fileSize = fileSize;
    out.shownComment = DisplayedComment(out.info.Comment);
    // The path is derived from `path` itself, with a final ".DAT" replaced as well as ".MPG".
    out.recoveryFilePath = RecoveryFilePath(path);

    FrameCount count;
    count.result = FrameCount::Result::Counted;  // 0 frames and 0 ms when not counted
    // This must come before CountFramesWithMedia, which then takes this count instead of reading
    // the file.
    if (countInPass && scan.pictures) HandOverWalk(scan.stamp, *scan.pictures);
    // When countFrames is false, `count` stays Counted with its zero values, so frameCountFailed
    // stays false.
    if (options.countFrames)
        count = options.frameCounter ? options.frameCounter(file, path)
                                     : CountFramesWithMedia(path, media);
    ApplyFrameCount(out, count);
    return out;
}

FileAnalysis AnalyseTrack(TrackStream& track, const std::string& name,
                          const AnalyseOptions& options) {
    FileAnalysis out;
    // A track is always tested for kind; options.checkKind is not read here.
    const std::string head = track.Read(1, 15);
    if (!track.Ok()) {
        // `result` stays at its default, Unreadable.
        out.reason = track.Reason();
        return out;
    }
    if (KindOfFileHead(head) != FileKind::Mpeg) {
        out.result = OpenResult::NotMpeg;
        return out;
    }
    // countFrames also decides whether the pass counts pictures, because a track's frame count
    // comes only from this pass.
    ScanFileResult scan = ScanStreamFile(track, name, options.countFrames);
    if (!scan.readable) {
        out.reason = scan.reason;
        return out;
    }
    out.info = std::move(scan.info);
    out.result = OpenResult::Analysed;
    // Size() may need to read the track, so the reader's state is checked again below.
    out.fileSize = static_cast<std::uint64_t>(track.Size());
    if (!track.Ok()) {
        out.result = OpenResult::Unreadable;
        out.reason = track.Reason();
        return out;
    }
    out.shownComment = DisplayedComment(out.info.Comment);

    FrameCount count;
    count.result = FrameCount::Result::Counted;  // 0 frames and 0 ms when not counted
    if (options.countFrames) {
        // The count stays Failed unless the pass produced a summary that HasMediaLength accepts. A
        // count that does not fit RoundToInt32 becomes 0 through value_or.
        count.result = FrameCount::Result::Failed;
        if (scan.pictures && HasMediaLength(*scan.pictures)) {
            count.result = FrameCount::Result::Counted;
            count.frames = RoundToInt32(static_cast<double>(scan.pictures->pictures)).value_or(0);
            count.playTimeMs =
                RoundToInt32(static_cast<double>(scan.pictures->playTimeMs)).value_or(0);
        }
    }
    ApplyFrameCount(out, count);
    return out;
}

void ApplyFrameCount(FileAnalysis& analysis, const FrameCount& count) {
    const bool counted = count.result == FrameCount::Result::Counted;
    analysis.frameCountFailed = !counted;
    analysis.info.FrameCount = counted ? count.frames : 0;
    analysis.info.PlayTimeMs = counted ? count.playTimeMs : 0;
    // The texts, the report and the estimate read `info`, so they must come after FrameCount and
    // PlayTimeMs are set. The estimate also reads the play time text.
    analysis.playTimeText = PlayTimeText(analysis.info);
    analysis.frameCountText = FrameCountText(analysis.info);
    analysis.reportText =
        BuildReportText(analysis.info.FilePath, analysis.info, analysis.shownComment);
    analysis.estimatedVideoBitRate = EstimatedVideoBitRateText(analysis.fileSize, analysis.info);
}

}  // namespace tolvane
