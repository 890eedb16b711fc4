// tolvane-cli calc: the bit-rate calculator, starting as its window opens.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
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

// The values as given on the command line (each a text; checked here, as the window's controls
// would refuse them).
struct CalcArgs {
    std::string compute, disc, audio, video, size, time, media;
    bool keepVob = false;
};

std::optional<int> Check(const CalcArgs& a, const CLI::App& command, CalcOptions& options) {
    if (auto refused = RefuseLeftOvers(command, "no operands")) return refused;
    if (command.count("--compute")) {
        if (a.compute == "bitrate") options.computed = ComputedQuantity::VideoBitRate;
        else if (a.compute == "size") options.computed = ComputedQuantity::MpegFileSize;
        else if (a.compute == "time") options.computed = ComputedQuantity::PlayTime;
        else return Usage("bad value for --compute: " + a.compute);
    }
    if (command.count("--disc")) {
        if (a.disc == "data") options.disc = DiscType::DataDisc;
        else if (a.disc == "vcd") options.disc = DiscType::VideoCD;
        else if (a.disc == "dvd") options.disc = DiscType::DVDVideo;
        else return Usage("bad value for --disc: " + a.disc);
    }
    options.keepVob = a.keepVob;
    if (command.count("--audio")) {
        bool known = false;
        for (const char* rate : kAudioBitRates) known = known || a.audio == rate;
        if (!known) return Usage("audio bit rate not in the list: " + a.audio);
        options.audio = a.audio;
    }
    if (command.count("--video")) options.video = a.video;
    if (command.count("--size")) options.size = a.size;
    if (command.count("--time")) {
        const auto colon = a.time.find(':');
        if (colon == std::string::npos) return Usage("--time needs MIN:SEC: " + a.time);
        options.minutes = a.time.substr(0, colon);
        options.seconds = a.time.substr(colon + 1);
    }
    if (command.count("--media")) {
        if (a.media == "1") options.medium = Medium::Cd1;
        else if (a.media == "2") options.medium = Medium::Cd2;
        else if (a.media == "dvd") options.medium = Medium::Dvd;
        else return Usage("bad value for --media: " + a.media);
    }
    return std::nullopt;
}

int RunCalc(const CalcOptions& options) {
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

}  // namespace

Subcommand CalcCommand() {
    return {"calc", "calc [OPTIONS]", "the bit-rate calculator", kCalcUsage,
            [](CLI::App& command) -> std::function<int()> {
                auto a = std::make_shared<CalcArgs>();
                command.add_option("--compute", a->compute);
                command.add_option("--disc", a->disc);
                command.add_flag("--keep-vob", a->keepVob);
                command.add_option("--audio", a->audio);
                command.add_option("--video", a->video);
                command.add_option("--size", a->size);
                command.add_option("--time", a->time);
                command.add_option("--media", a->media);
                return [a, &command] {
                    CalcOptions options;
                    if (auto code = Check(*a, command, options)) return *code;
                    return RunCalc(options);
                };
            }};
}

}  // namespace tolvane::cli
