/*
 * Works out what the main window shows for an opened file: its kind from the leading bytes, the
 * recovery file's name, the comment as the box shows it and as a mascot script carries it, the
 * estimated video bit rate, and the report text. Each function stands alone and keeps no state.
 * ShownComment depends on the Shift_JIS conversions through CharacterCode, and the bit-rate
 * estimate depends on the shared number reading, rounding and formatting.
 */
#include "analysis/FileDisplay.h"

#include "app/About.h"
#include "common/Numbers.h"
#include "common/Sjis.h"

namespace tolvane {

FileKind DetectFileKind(std::string_view head) {
    // A head shorter than six bytes yields a shorter substring, which never equals the six-byte
    // pattern, so it is not Mpeg.
    if (head.substr(0, 6) == std::string_view("\x00\x00\x01\xBA\x21\x00", 6)) return FileKind::Mpeg;
    // The size check makes sure all seven bytes at offset 8 are present before they are compared.
    if (head.size() >= 15 && head.substr(0, 4) == "RIFF" && head.substr(8, 7) == "CDXAfmt")
        return FileKind::Dat;
    return FileKind::None;
}

std::string RecoveryFilePathFor(std::string_view mpegPath) {
    std::string path(mpegPath);
    if (path.size() >= 4) {
        // Only an upper-cased copy of the last four characters is compared, so the kept part of
        // the path keeps its case.
        std::string tail = path.substr(path.size() - 4);
        for (char& c : tail)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (tail == ".MPG" || tail == ".DAT") path.resize(path.size() - 4);
    }
    return path + ".TVN";
}

namespace {

// The single-byte code of a character as the length prefix uses it; a character that takes two
// bytes in code page 932 gives its two-byte value, which no prefix position can match.
unsigned CharacterCode(char16_t c) {
    if (c < 0x80) return c;
    const std::string bytes = Utf16ToSjis(std::u16string_view(&c, 1));
    unsigned code = 0;
    // Two bytes b1 b2 give b1*256+b2, which is above 255 and so can never be one byte of a length.
    for (unsigned char b : bytes) code = code * 256 + b;
    return code;
}

std::u16string UpToNul(std::u16string text) {
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
    return text;
}

}  // namespace

std::string ShownComment(std::string_view comment) {
    const std::u16string text = Utf8ToUtf16(comment);
    // Without a NUL, the input comes back byte for byte rather than after a round trip through
    // UTF-16.
    if (text.find(u'\0') == std::u16string::npos) return std::string(comment);
    // If no position below matches, the box shows the text before the first NUL.
    std::u16string shown = UpToNul(text);
    const std::size_t n = text.size();
    // For example, with n = 7, i = 1, codes 0 and 5 give length 5 = 7-2, so the last five
    // characters are shown. The bound i+1 <= n keeps text[i] in range.
    for (std::size_t i = 1; i <= 20 && i + 1 <= n; ++i) {
        const unsigned length = 256 * CharacterCode(text[i - 1]) + CharacterCode(text[i]);
        if (n - (i + 1) == length) {
            shown = UpToNul(text.substr(i + 1));
            break;
        }
    }
    return Utf16ToUtf8(shown);
}

std::string EscapeForScript(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '%': out += "\\%"; break;
            // Since LF is dropped, CR LF becomes a single "\n".
            case '\r': out += "\\n"; break;
            case '\n': break;
            default: out += c;
        }
    }
    return out;
}

std::string EstimateVideoBitRate(std::uintmax_t fileSize, std::string_view playTimeText,
                                 std::string_view videoPackSizeText,
                                 std::string_view audioBitRateText) {
    const double seconds = ReadLeadingNumber(playTimeText);
    const double packSize = ReadLeadingNumber(videoPackSizeText);
    const double audio = ReadLeadingNumber(audioBitRateText);
    if (packSize == 0 || seconds == 0) return "0";
    // The file size is taken less the share of pack and system headers (30 bytes in every
    // 2048), then the audio stream's share of the bit rate is taken off.
    const double kbps =
        8 * (static_cast<double>(fileSize) / 1000 * 0.9853515625 / seconds - audio / 1000 / 8);
    return FormatInteger(1000 * RoundHalfEven(kbps));
}

std::string BuildReportText(const ShownValues& v) {
    const VersionNumbers version = ProgramVersion();
    const std::string lines[] = {
        "Tolvane Version " + std::to_string(version.major) + "." + std::to_string(version.minor),
        "",
        "ファイル名 : " + v.fileName,
        "",
        "---ビデオ---",
        "フレームサイズ　: " + v.frameWidth + "×" + v.frameHeight,
        "アスペクト比　　: " + v.aspectRatio,
        "ＶＢＶバッファ　: " + v.vbvBuffer + " Bytes",
        "フレームレート　: " + v.frameRate + " fps",
        "ビットレート　　: " + v.videoBitRate + " bps",
        "総フレーム数　　: " + v.numberOfFrames + " Frames",
        "再生時間　　　　: " + v.numberOfTimes + " Seconds",
        "パックサイズ　　: " + v.videoPackSize + " Bytes",
        "Ｍｕｘレート　　: " + v.muxRate + " Bytes",
        "---オーディオ---",
        "ビットレート　　　　: " + v.audioBitRate + " bps",
        "サンプリング周波数　: " + v.samplingRate + " Hz",
        "チャンネルモード　　: " + v.audioMode,
        "パックサイズ　　　　: " + v.audioPackSize + " Bytes",
        "---コメント---",
        v.comment,
    };
    std::string report;
    for (const std::string& line : lines) {
        // The separator goes before every line except the first, found by address, so the text has
        // no trailing CR LF.
        if (&line != &lines[0]) report += "\r\n";
        report += line;
    }
    return report;
}

}  // namespace tolvane
