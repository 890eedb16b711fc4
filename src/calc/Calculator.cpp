/*
 * Implements the calculator model on its field texts. Recalculate derives the chosen quantity from
 * the other two, using a fixed payload share of the file bytes, and then derives the DAT or VOB
 * size. FitVobSize repeats Recalculate and shifts the MPEG size each time, until the VOB size
 * meets a target. The click handlers set the computed quantity, the disc type and the enabled
 * states, and each ends by recalculating through UpdateCalculator, which fits the size instead
 * while the VOB size is kept. The two free functions correct what is typed into the four text
 * boxes, on key release and on focus loss.
 */
#include "calc/Calculator.h"

#include <cstdint>

#include "common/Numbers.h"
#include "common/Translate.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

// Share of the file bytes that carries the streams at their stated bit rates (1009/1024): the
// rest is pack and packet headers.
constexpr double kPayloadShare = 0.9853515625;
// 1,048,576 bytes / 1000: kilobytes (of 1000 bytes) per MB.
constexpr double kKilobytesPerMb = 1048.576;
// A raw Video-CD sector is 2352 bytes for 2324 bytes of Mode 2 Form 2 payload.
constexpr double kDatFactor =
    static_cast<double>(syntax::vcd::kSectorBytes) / static_cast<double>(syntax::vcd::kPackBytes);
// Every DAT file carries 75 sectors of 2352 bytes (176,400 bytes) besides the stream.
constexpr double kDatOffsetMb = 75.0 * static_cast<double>(syntax::vcd::kSectorBytes) / 1048576.0;
// A VOB needs 2048 bytes for every 2032 bytes of video.
constexpr double kDvdVideoOverhead = 2048.0 / 2032.0;

double Number(const std::string& text) { return ReadLeadingNumber(text); }

// The play time in whole seconds, rounded half to even; a time beyond 32 bits counts as none.
std::int32_t PlaySeconds(const CalculatorFields& f) {
    // For example, PlayMin "1" and PlaySec "30" give 90 seconds.
    return RoundToInt32(Number(f.PlayMin) * 60 + Number(f.PlaySec)).value_or(0);
}

// Pads a single digit with a leading 0, so 5 gives "05"; longer numbers are returned unchanged.
std::string TwoDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

}  // namespace

void Calculator::Open() {
    fields.AudioBitRate = "224";
    // Each of these calls ends in a recalculation. The medium is pressed before the disc is
    // selected, so the MPEG size is set from the Media74 capacity first and then recomputed under
    // the Video-CD rules.
    SelectComputed(ComputedQuantity::VideoBitRate);
    PressMedium(Medium::Cd1);
    SelectDisc(DiscType::VideoCD);
    ClickKeepVobSize();
}

void Calculator::Recalculate() {
    CalculatorFields& f = fields;
    const double audio = Number(f.AudioBitRate);
    // Stays 0 when no time can be had, and the DVD-Video VOB size below then comes out as 0.
    std::int32_t seconds = 0;

    switch (computed) {
        case ComputedQuantity::VideoBitRate: {
            seconds = PlaySeconds(f);
            const double size = Number(f.MpegFileSize);
            if (size > 0 && seconds > 0) {
                // Worked example: 740 MB over 3000 s with 224 kbit/s audio gives 775946.24 kB, or
                // 764579.84 kB of payload. That is 254.86 kB/s, less 28 kB/s of audio, giving
                // 226.86 kB/s, which is 1814.88 kbit/s.
                const double video =
                    ((size * 1024 * 1024 / 1000 * kPayloadShare / seconds) - audio / 8) * 8;
                f.VideoBitRate = Format0_00(video);
            } else {
                f.VideoBitRate = "0";
            }
            break;
        }
        case ComputedQuantity::MpegFileSize: {
            seconds = PlaySeconds(f);
            const double video = Number(f.VideoBitRate);
            if (video > 0 && seconds > 0) {
                // The inverse of the video case: the total rate in kB/s is grossed up by the
                // payload share, multiplied by the time and turned into MB.
                const double size = (video + audio) / 8 / kPayloadShare * seconds / kKilobytesPerMb;
                f.MpegFileSize = Format0_00(size);
            } else {
                f.MpegFileSize = "0";
            }
            break;
        }
        case ComputedQuantity::PlayTime: {
            const double video = Number(f.VideoBitRate);
            const double size = Number(f.MpegFileSize);
            // The size divided by the MB per second. For 740 MB with 1150 + 224 kbit/s this is 740
            // / 0.166229, about 4451.7, which rounds to 4452 s.
            const auto rounded =
                video > 0 && size > 0
                    ? RoundToInt32(size / ((video + audio) / 8 / kPayloadShare / kKilobytesPerMb))
                    : std::nullopt;
            if (rounded) {
                seconds = *rounded;
                const std::int32_t minutes = seconds / 60;  // whole minutes
                f.PlayMin = FormatInteger(minutes);
                // The seconds left after the minutes as written back, so 4452 s shows as "74" and
                // "12".
                const double rest = seconds - Number(f.PlayMin) * 60;
                f.PlaySec = TwoDigits(static_cast<std::int64_t>(rest));
            } else {
                f.PlayMin = "0";
                f.PlaySec = "00";
                seconds = 0;
            }
            break;
        }
    }

    // The disc file size from the fields as they now stand, so a value computed above enters
    // with its two decimals.
    switch (disc) {
        case DiscType::VideoCD:
            f.DiscSize = N_("DATファイルサイズ");
            // With 2352/2324 per sector plus the 176,400-byte offset, 740 MB gives 748.92 + 0.17,
            // that is "749.08".
            f.DatFileSize = Format0_00(Number(f.MpegFileSize) * kDatFactor + kDatOffsetMb);
            break;
        case DiscType::DVDVideo:
            f.DiscSize = N_("VOBファイルサイズ");
            // The 2048/2032 overhead applies to the video rate only, and the time is the `seconds`
            // set in the first switch.
            f.DatFileSize = Format0_00((Number(f.VideoBitRate) * kDvdVideoOverhead + audio) / 8 /
                                       kPayloadShare * seconds / kKilobytesPerMb);
            break;
        case DiscType::DataDisc:
            f.DiscSize.clear();
            f.DatFileSize.clear();
            break;
    }
}

void Calculator::FitVobSize(double target) {
    // Nothing is fitted while the video rate, the MPEG size or the play time reads as 0.
    if (Number(fields.VideoBitRate) == 0 || Number(fields.MpegFileSize) == 0 ||
        Number(fields.PlayMin) * 60 + Number(fields.PlaySec) == 0)
        return;
    double size = target;
    double previous = 0;
    // Each pass writes the trial size, recomputes, then corrects the size by the VOB error. When
    // the computed quantity is the MPEG size itself, Recalculate overwrites it, so the second pass
    // finds it unchanged and stops.
    for (int count = 0;; ++count) {
        fields.MpegFileSize = Format0_00(size);
        Recalculate();
        if (count > 100) return;
        const double current = Number(fields.MpegFileSize);
        const double vob = Number(fields.DatFileSize);
        // Both values are read back from two-decimal texts, so exact equality is reachable. An
        // unchanged MPEG size means further passes cannot move anything.
        if (vob == target || previous == current) return;
        previous = current;
        size = current - (vob - target);
    }
}

void Calculator::UpdateCalculator() {
    if (KeepVobSizeActive())
        FitVobSize(vobTarget);
    else
        Recalculate();
}

void Calculator::ApplyKeepRule() {
    // While the VOB size is kept, FitVobSize owns the MPEG size, so its field is locked whatever
    // else enabled it.
    if (KeepVobSizeActive()) enabled.MpegFileSize = false;
}

void Calculator::SelectComputed(ComputedQuantity quantity) {
    computed = quantity;
    enabled.VideoBitRate = quantity != ComputedQuantity::VideoBitRate;
    enabled.MpegFileSize = quantity != ComputedQuantity::MpegFileSize;
    enabled.PlayTime = quantity != ComputedQuantity::PlayTime;
    // The media buttons write the MPEG size, so they are disabled while that size is the computed
    // quantity.
    enabled.MediaButtons = quantity != ComputedQuantity::MpegFileSize;
    ApplyKeepRule();
    UpdateCalculator();
}

void Calculator::SelectDisc(DiscType type) {
    disc = type;
    enabled.KeepVobSize = type == DiscType::DVDVideo;
    // Re-applies the MPEG-size lock, because leaving DVD-Video disables the check box and so ends
    // the keep rule.
    ClickKeepVobSize();
    UpdateCalculator();
}

void Calculator::ClickKeepVobSize() {
    // The MPEG size is editable only when it is neither kept to the VOB target nor computed.
    enabled.MpegFileSize = !(KeepVobSizeActive() || computed == ComputedQuantity::MpegFileSize);
    UpdateCalculator();
}

void Calculator::PressMedium(Medium medium) {
    const bool cd = medium != Medium::Dvd;
    const double sectors = medium == Medium::Cd1 ? media.cdSectors1 : media.cdSectors2;
    // Sector counts become MB rounded to hundredths, so 332800 × 2048 / 1048576 gives 650.00. The
    // DVD size is used as stored.
    vobTarget = cd ? RoundHalfEven(sectors * 2048 / 1048576 * 100) / 100 : media.dvdSizeMb;

    double size = 0;
    switch (disc) {
        case DiscType::DVDVideo:
            // For DVD-Video the medium size is the VOB target, not the MPEG size, so the MPEG size
            // is fitted to reach it.
            FitVobSize(vobTarget);
            return;
        case DiscType::VideoCD:
            // Payload bytes per sector less the DAT offset. For example, 332800 sectors give
            // 737.60 − 0.17, that is "737.43".
            size = cd ? sectors / 1024 / 1024 * static_cast<double>(syntax::vcd::kSectorBytes) /
                                kDatFactor -
                            kDatOffsetMb
                      : media.dvdSizeMb / kDatFactor - kDatOffsetMb;
            break;
        case DiscType::DataDisc:
            size = cd ? sectors / 1024 / 1024 * 2048 : media.dvdSizeMb;
            break;
    }
    fields.MpegFileSize = Format0_00(size);
    Recalculate();
}

std::optional<std::string> KeyReleaseCorrection(CalcTextField field, std::string_view text) {
    const double value = ReadLeadingNumber(text);
    // A negative number becomes "0" in every field; over-range values are capped just below each
    // field's limit.
    if (value < 0) return "0";
    switch (field) {
        case CalcTextField::VideoBitRate:
        case CalcTextField::MpegFileSize:
            if (value >= 100000) return "99999.99";
            break;
        case CalcTextField::PlayMin:
            if (value >= 10000) return "9999";
            break;
        case CalcTextField::PlaySec:
            // Seconds of 60 or more are capped at "59".
            if (value >= 60) return "59";
            break;
    }
    return std::nullopt;
}

FieldEdit FocusLossText(CalcTextField field, std::string_view text) {
    const double value = ReadLeadingNumber(text);
    switch (field) {
        case CalcTextField::VideoBitRate:
        case CalcTextField::MpegFileSize:
            // Bit rate and size are always reformatted to two decimals, so "1150" becomes
            // "1150.00".
            return {Format0_00(value), false};
        case CalcTextField::PlayMin:
            return {FormatShortest(value), false};
        case CalcTextField::PlaySec:
            break;
    }
    // Seconds above 59 become "59" and are selected, to show that they were corrected.
    if (value > 59) return {"59", true};
    std::string plain = FormatShortest(value);
    // A one-character result gets a leading 0, so "7" is shown as "07".
    if (plain.size() == 1) plain = "0" + plain;
    return {plain, false};
}

}  // namespace tolvane
