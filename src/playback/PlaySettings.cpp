/*
 * Reads and writes section "Play" through SettingsFile. Reads fall back either to the key's
 * registered default or to a value the caller gives. Every write in WritePlaySettings is attempted
 * even after one fails. Twip values are stored in single precision, so the text matches how the
 * program writes numbers.
 */
#include "playback/PlaySettings.h"

#include <cmath>
#include <string>

#include "common/Numbers.h"
#include "playback/PictureLayout.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIndex.h"

namespace tolvane {
namespace {

constexpr const char* kSection = "Play";

bool ReadTruth(const SettingsFile& file, const char* key) {
    const auto value = ParseTruth(ReadSetting(file, kSection, key));
    // Dereferencing the default assumes every key read here has a default that parses as a truth
    // value.
    return value ? *value : *ParseTruth(*SettingDefault(kSection, key));
}

// Positions and sizes are kept as single-precision numbers; whole numbers carry no decimals.
std::string TwipsText(double twips) { return FormatShortest(static_cast<float>(twips)); }

}  // namespace

PlaySettings ReadPlaySettings(const SettingsFile& file) {
    PlaySettings s;
    const double ratio =
        RoundHalfEven(ReadLeadingNumber(ReadSetting(file, kSection, "MovieDisplayRatio")));
    s.movieDisplayRatio =
        ratio >= 0 && ratio <= 3 ? static_cast<int>(ratio) : kRatioAspectReference;
    const double size = ReadLeadingNumber(ReadSetting(file, kSection, "MpegPlaySize"));
    // Exact comparison: "1.0" reads as 1, and "1.5" as 0.
    s.mpegPlaySize = IsZoomFactor(size) ? size : 0;
    s.playRepeat = ReadTruth(file, "PlayRepeat");
    s.displayPlayControl = ReadTruth(file, "DisplayPlayControl");
    return s;
}

double ReadPlayWindowValue(const SettingsFile& file, const char* key, double current) {
    // The window's own value, written as the program writes numbers, is the default.
    return ReadLeadingNumber(file.ReadIniString(kSection, key, TwipsText(current)));
}

bool WritePlaySettings(const SettingsFile& file, const PlaySettings& s,
                       const std::optional<PlayWindowGeometry>& geometry) {
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        // ok is combined after the write, so one failed key does not skip the later ones.
        ok = file.WriteIniString(kSection, key, value) && ok;
    };
    if (geometry) {
        write("Left", TwipsText(geometry->left));
        write("Top", TwipsText(geometry->top));
        write("Width", TwipsText(geometry->width));
        write("Height", TwipsText(geometry->height));
    }
    write("MovieDisplayRatio", std::to_string(s.movieDisplayRatio));
    write("MpegPlaySize", FormatShortest(static_cast<float>(s.mpegPlaySize)));
    write("DisplayPlayControl", FormatTruth(s.displayPlayControl));
    write("PlayRepeat", FormatTruth(s.playRepeat));
    return ok;
}

}  // namespace tolvane
