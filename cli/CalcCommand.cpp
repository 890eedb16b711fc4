// tolvane-cli calc: the bit-rate calculator, starting as its window opens.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Commands.h"
#include "calc/Calculator.h"
#include "calc/CalculatorSettings.h"
#include "settings/SettingsFile.h"

namespace tolvane::cli {
namespace {

constexpr const char* kCalcUsage =
    "Usage: tolvane-cli calc [--compute bitrate|size|time] [--disc data|vcd|dvd] [--keep-vob]\n"
    "                        [--audio KBPS] [--video KBPS] [--size MB] [--time MIN:SEC]\n"
    "                        [--media 1|2|dvd]\n"
    "\n"
    "The bit-rate calculator. Starts as the calculator window opens (Video-CD, video bit rate\n"
    "computed, audio 224 kbit/s, 50:00, the first CD medium), then applies the options in the\n"
    "order above, each value as if typed into its field and the field left, the medium last.\n"
    "Media capacities come from the desktop program's settings file (section BitRateCalc).\n"
    "\n"
    "  --compute Q    the computed quantity: bitrate (default), size or time\n"
    "  --disc D       data, vcd (default) or dvd\n"
    "  --keep-vob     keep the VOB file at the medium's size (DVD-Video only)\n"
    "  --audio KBPS   audio bit rate: 32 48 56 64 80 96 112 128 160 192 224 256 320 384 1536\n"
    "  --video KBPS   video bit rate in kbit/s\n"
    "  --size MB      MPEG file size in MB of 1,048,576 bytes\n"
    "  --time M:S     play time in minutes and seconds\n"
    "  --media M      press a media button: 1, 2 or dvd\n"
    "\n"
    "Prints VideoBitRate=, MpegFileSize=, DiscFileSize= (empty for a data disc) and\n"
    "PlayTime=MIN:SEC as the window's fields show them.\n";

struct CalcOptions {
    std::optional<ComputedQuantity> computed;
    std::optional<DiscType> disc;
    bool keepVob = false;
    std::optional<std::string> audio, video, size, minutes, seconds;
    std::optional<Medium> medium;
};

int Usage(const std::string& message) {
    std::fprintf(stderr, "tolvane-cli calc: %s (see tolvane-cli calc --help)\n", message.c_str());
    return kExitUsage;
}

// Types `text` into a field and leaves it: the key-release check on what was typed, then the
// focus-loss formatting, each followed by the recalculation as in the window. The two size
// fields hold at most 10 characters.
void TypeAndLeave(Calculator& calc, CalcTextField field, std::string text) {
    std::string* target = nullptr;
    switch (field) {
        case CalcTextField::VideoBitRate: target = &calc.fields.VideoBitRate; break;
        case CalcTextField::MpegFileSize: target = &calc.fields.MpegFileSize; break;
        case CalcTextField::PlayMin: target = &calc.fields.PlayMin; break;
        case CalcTextField::PlaySec: target = &calc.fields.PlaySec; break;
    }
    if (field == CalcTextField::VideoBitRate || field == CalcTextField::MpegFileSize) {
        // Ten characters, counted as the window counts them (UTF-8 continuation bytes excluded).
        std::size_t chars = 0, end = 0;
        for (; end < text.size(); ++end) {
            if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && chars++ == 10) break;
        }
        text.resize(end);
    }
    *target = KeyReleaseCorrection(field, text).value_or(text);
    calc.UpdateCalculator();
    *target = FocusLossText(field, *target).text;
    calc.UpdateCalculator();
}

// "--name value" or "--name=value".
bool TakeValue(int argc, char** argv, int& i, std::string_view name, std::string& value) {
    const std::string_view arg = argv[i];
    if (arg == name) {
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

}  // namespace

int RunCalc(int argc, char** argv) {
    CalcOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kCalcUsage, stdout);
            return kExitOk;
        } else if (arg == "--keep-vob") {
            options.keepVob = true;
        } else if (TakeValue(argc, argv, i, "--compute", value)) {
            if (value == "bitrate") options.computed = ComputedQuantity::VideoBitRate;
            else if (value == "size") options.computed = ComputedQuantity::MpegFileSize;
            else if (value == "time") options.computed = ComputedQuantity::PlayTime;
            else return Usage("bad value for --compute: " + value);
        } else if (TakeValue(argc, argv, i, "--disc", value)) {
            if (value == "data") options.disc = DiscType::DataDisc;
            else if (value == "vcd") options.disc = DiscType::VideoCD;
            else if (value == "dvd") options.disc = DiscType::DVDVideo;
            else return Usage("bad value for --disc: " + value);
        } else if (TakeValue(argc, argv, i, "--audio", value)) {
            bool known = false;
            for (const char* rate : kAudioBitRates) known = known || value == rate;
            if (!known) return Usage("audio bit rate not in the list: " + value);
            options.audio = value;
        } else if (TakeValue(argc, argv, i, "--video", value)) {
            options.video = value;
        } else if (TakeValue(argc, argv, i, "--size", value)) {
            options.size = value;
        } else if (TakeValue(argc, argv, i, "--time", value)) {
            const auto colon = value.find(':');
            if (colon == std::string::npos) return Usage("--time needs MIN:SEC: " + value);
            options.minutes = value.substr(0, colon);
            options.seconds = value.substr(colon + 1);
        } else if (TakeValue(argc, argv, i, "--media", value)) {
            if (value == "1") options.medium = Medium::Cd1;
            else if (value == "2") options.medium = Medium::Cd2;
            else if (value == "dvd") options.medium = Medium::Dvd;
            else return Usage("bad value for --media: " + value);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage(std::string(arg.substr(0, arg.find('='))) + " is unknown or lacks its value");
        } else {
            return Usage("unexpected argument " + std::string(arg));
        }
    }

    const SettingsFile settings(
        SettingsLocation::ForExecutable(RunningExecutablePath().parent_path() / "tolvane"));
    Calculator calc;
    calc.media = ReadMediaCapacities(settings);
    calc.Open();

    if (options.computed) calc.SelectComputed(*options.computed);
    if (options.disc) calc.SelectDisc(*options.disc);
    if (options.keepVob) {
        if (!calc.enabled.KeepVobSize) return Usage("--keep-vob needs --disc dvd");
        calc.keepVobSizeChecked = true;
        calc.ClickKeepVobSize();
    }
    if (options.audio) {
        calc.fields.AudioBitRate = *options.audio;
        calc.UpdateCalculator();
    }
    // A field the window greys cannot be typed into.
    if (options.video) {
        if (!calc.enabled.VideoBitRate) return Usage("the video bit rate is computed");
        TypeAndLeave(calc, CalcTextField::VideoBitRate, *options.video);
    }
    if (options.size) {
        if (!calc.enabled.MpegFileSize)
            return Usage("the MPEG file size is computed or kept by --keep-vob");
        TypeAndLeave(calc, CalcTextField::MpegFileSize, *options.size);
    }
    if (options.minutes) {
        if (!calc.enabled.PlayTime) return Usage("the play time is computed");
        TypeAndLeave(calc, CalcTextField::PlayMin, *options.minutes);
        TypeAndLeave(calc, CalcTextField::PlaySec, *options.seconds);
    }
    if (options.medium) {
        if (!calc.enabled.MediaButtons) return Usage("--media while the MPEG file size is computed");
        calc.PressMedium(*options.medium);
    }

    std::printf("VideoBitRate=%s\nMpegFileSize=%s\nDiscFileSize=%s\nPlayTime=%s:%s\n",
                calc.fields.VideoBitRate.c_str(), calc.fields.MpegFileSize.c_str(),
                calc.fields.DatFileSize.c_str(), calc.fields.PlayMin.c_str(),
                calc.fields.PlaySec.c_str());
    return kExitOk;
}

}  // namespace tolvane::cli
