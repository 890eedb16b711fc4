// tolvane-cli calc: the bit-rate calculator, starting as its window opens.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Commands.h"
#include "Records.h"
#include "calc/Calculator.h"
#include "calc/CalculatorSettings.h"
#include "common/AsciiCase.h"
#include "settings/SettingsFile.h"

namespace tolvane::cli {
namespace {

// Runs the bit-rate calculator without its window. Check checks the parsed CalcArgs texts and
// turns them into CalcOptions. RunCalc then opens a Calculator with the media capacities from the
// settings file, and EnterValues feeds the options in a fixed order: computed quantity, disc,
// keep-VOB, audio, video, size, time, medium. Each value goes through the same field checks and
// recalculations the window performs. The resulting fields are refused when one is not a number,
// is negative, or gives a nonzero size with no play time; otherwise they are printed as text lines
// or one JSON record. CalcCommand binds the options to a shared CalcArgs that the returned runner
// reads after parsing.
constexpr const char* kCalcUsage =
    "Usage: tolvane-cli calc [--compute bitrate|size|time] [--disc data|vcd|dvd] [--keep-vob]\n"
    "                        [--audio KBPS] [--video KBPS] [--size MB] [--time MIN:SEC]\n"
    "                        [--media 1|2|dvd] [--json]\n"
    "\n"
    "The bit-rate calculator. Starts as the desktop program's calculator does (Video-CD, video\n"
    "bit rate computed, audio 224 kbit/s, 50:00, the first CD medium), then applies the options\n"
    "in the order above, each value taken as the calculator takes a typed value (pulled into\n"
    "its limits), the medium last; --disc dvd without --media takes the DVD medium. A value\n"
    "that is not a number, a negative one, or values that give a negative or endless result\n"
    "are refused (exit 2, with the reason). Media capacities come from the desktop program's\n"
    "settings file (section BitRateCalc).\n"
    "\n"
    "  --compute Q    the computed quantity: bitrate (default), size or time\n"
    "  --disc D       data, vcd (default) or dvd\n"
    "  --keep-vob     keep the VOB file at the medium's size (DVD-Video only)\n"
    "  --audio 32|48|56|64|80|96|112|128|160|192|224|256|320|384|1536\n"
    "                 audio bit rate in kbit/s\n"
    "  --video KBPS   video bit rate in kbit/s\n"
    "  --size MB      MPEG file size in MB of 1,048,576 bytes\n"
    "  --time M:S     play time in minutes and seconds\n"
    "  --media 1|2|dvd  the medium whose capacity sets the MPEG file size: one CD, two CDs or\n"
    "                 a DVD (not while the MPEG file size is computed)\n"
    "  --json         print one JSON object: AudioBitRateKbps, VideoBitRateKbps,\n"
    "                 MpegFileSizeMB, DiscFileSizeMB (null for a data disc), PlayTimeSeconds\n"
    "                 and PlayTime\n"
    "\n"
    "Prints VideoBitRate= (kbit/s), MpegFileSize= and DiscFileSize= (MB; empty for a data\n"
    "disc) and PlayTime=MIN:SEC, each number with its unit, as the calculator shows them.\n";

// The checked options. An empty optional leaves the calculator's starting value, and minutes and
// seconds are always both set or both empty, since --time fills them together.
struct CalcOptions {
    bool json = false;
    std::optional<ComputedQuantity> computed;
    std::optional<DiscType> disc;
    bool keepVob = false;
    std::optional<std::string> audio, video, size, minutes, seconds;
    std::optional<Medium> medium;
};

// Prints the reason with the calc prefix on stderr and gives the usage exit status, so every
// caller can return its result directly.
int Usage(const std::string& message) {
    std::fprintf(stderr, "tolvane-cli calc: %s (see tolvane-cli calc --help)\n", message.c_str());
    return kExitUsage;
}

// Types `text` into a field and leaves it: the key-release check on what was typed, then the
// focus-loss formatting, each followed by the recalculation as in the window. The two size
// fields hold at most 10 characters.
void TypeAndLeave(Calculator& calc, CalcTextField field, std::string text) {
    // Points at the field's text inside calc.fields, so the assignments below edit the very text
    // UpdateCalculator reads.
    std::string* target = nullptr;
    switch (field) {
        case CalcTextField::VideoBitRate:
            target = &calc.fields.VideoBitRate;
            break;
        case CalcTextField::MpegFileSize:
            target = &calc.fields.MpegFileSize;
            break;
        case CalcTextField::PlayMin:
            target = &calc.fields.PlayMin;
            break;
        case CalcTextField::PlaySec:
            target = &calc.fields.PlaySec;
            break;
    }
    if (field == CalcTextField::VideoBitRate || field == CalcTextField::MpegFileSize) {
        // Ten characters, counted as the window counts them (UTF-8 continuation bytes excluded).
        std::size_t chars = 0, end = 0;
        for (; end < text.size(); ++end) {
            // A byte begins a character unless its top two bits are 10. Reaching the eleventh such
            // byte stops the scan there, so 'abcdefghijk' keeps 'abcdefghij', and a multibyte
            // tenth character keeps all its bytes.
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
    bool json = false;
};

// A name among `names` in any letter case: its index.
std::optional<std::size_t> NameIndex(const std::string& text,
                                     std::initializer_list<const char*> names) {
    // k counts the names in order, so the index matches the position in the constant array Check
    // keeps beside each name list; the first match wins.
    std::size_t k = 0;
    for (const char* name : names) {
        if (EqualsIgnoringAsciiCase(text, name)) return k;
        ++k;
    }
    return std::nullopt;
}

// A typed value the calculator can take: digits with at most one decimal point (`decimals`), or
// whole digits only. The reason when it is not.
std::optional<std::string> NotANumber(const char* option, const std::string& text, bool decimals) {
    bool digit = false, point = false;
    // Scans left to right and stops at the first refused character: a second point, a point where
    // decimals are not allowed, or any other character. Only a '-' in first place is reported as
    // negative, so '-5' and '5-' get different reasons.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && decimals && !point) {
            point = true;
        } else {
            const bool negative = c == '-' && k == 0;
            return std::string(option) + ": '" + text + "' is " +
                   (negative   ? "negative"
                    : decimals ? "not a number"
                               : "not a whole number");
        }
    }
    // Reached only when every character was accepted. An empty text or a lone '.' has no digit and
    // is refused here.
    if (!digit) return std::string(option) + ": '" + text + "' is not a number";
    return std::nullopt;
}

// Turns the raw texts into CalcOptions and stops at the first refused option with its usage
// status. count() tells whether an option was given, so an option given with an empty value is
// still checked and refused.
std::optional<int> Check(const CalcArgs& a, const CLI::App& command, CalcOptions& options) {
    // An operand or unknown option left over by the parser is refused before any option is looked
    // at.
    if (auto refused = RefuseLeftOvers(command, "no operands")) return refused;
    options.json = a.json;
    if (command.count("--compute")) {
        constexpr ComputedQuantity kComputed[] = {ComputedQuantity::VideoBitRate,
                                                  ComputedQuantity::MpegFileSize,
                                                  ComputedQuantity::PlayTime};
        // Letter case does not matter, so 'SIZE' selects the MPEG file size.
        const auto k = NameIndex(a.compute, {"bitrate", "size", "time"});
        if (!k) return Usage("--compute: '" + a.compute + "' is not one of bitrate size time");
        options.computed = kComputed[*k];
    }
    if (command.count("--disc")) {
        constexpr DiscType kDiscs[] = {DiscType::DataDisc, DiscType::VideoCD, DiscType::DVDVideo};
        const auto k = NameIndex(a.disc, {"data", "vcd", "dvd"});
        if (!k) return Usage("--disc: '" + a.disc + "' is not one of data vcd dvd");
        options.disc = kDiscs[*k];
    }
    options.keepVob = a.keepVob;
    if (command.count("--audio")) {
        std::string known;
        // Compares the exact text with each listed rate while collecting the rates for the
        // message, so '0224' or '224.0' is refused although it has the same value.
        for (const char* rate : kAudioBitRates) {
            if (a.audio == rate) options.audio = a.audio;
            known += std::string(" ") + rate;
        }
        if (!options.audio) return Usage("--audio: '" + a.audio + "' is not one of" + known);
    }
    if (command.count("--video")) {
        if (auto bad = NotANumber("--video", a.video, true)) return Usage(*bad);
        options.video = a.video;
    }
    if (command.count("--size")) {
        if (auto bad = NotANumber("--size", a.size, true)) return Usage(*bad);
        options.size = a.size;
    }
    if (command.count("--time")) {
        // Splits at the first colon. A second colon stays in the seconds and makes them not a
        // whole number, and '50:' leaves empty seconds, which are refused as not a number.
        const auto colon = a.time.find(':');
        if (colon == std::string::npos) return Usage("--time needs MIN:SEC: " + a.time);
        options.minutes = a.time.substr(0, colon);
        options.seconds = a.time.substr(colon + 1);
        if (auto bad = NotANumber("--time", *options.minutes, false)) return Usage(*bad);
        if (auto bad = NotANumber("--time", *options.seconds, false)) return Usage(*bad);
    }
    if (command.count("--media")) {
        constexpr Medium kMedia[] = {Medium::Cd1, Medium::Cd2, Medium::Dvd};
        const auto k = NameIndex(a.media, {"1", "2", "dvd"});
        if (!k) return Usage("--media: '" + a.media + "' is not one of 1 2 dvd");
        options.medium = kMedia[*k];
    }
    return std::nullopt;
}

// Enters the options into the calculator as the window's user would, step by step; the usage
// error of an option the window would not take, or nothing.
std::optional<int> EnterValues(Calculator& calc, const CalcOptions& options) {
    // The computed quantity and the disc come first because they decide which fields and buttons
    // the later steps find enabled.
    if (options.computed) calc.SelectComputed(*options.computed);
    if (options.disc) calc.SelectDisc(*options.disc);
    if (options.keepVob) {
        if (!calc.enabled.KeepVobSize) return Usage("--keep-vob needs --disc dvd");
        // The box's checked state is set before its click handler runs, as a click changes it
        // first.
        calc.keepVobSizeChecked = true;
        calc.ClickKeepVobSize();
    }
    if (options.audio) {
        // The audio rate is a choice from a list, so it is set without the typing checks and
        // followed by one recalculation.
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
        // Minutes are typed and left before seconds, each with its own pair of recalculations.
        TypeAndLeave(calc, CalcTextField::PlayMin, *options.minutes);
        TypeAndLeave(calc, CalcTextField::PlaySec, *options.seconds);
    }
    // The medium comes last so that its capacity sets the size after every other value. With the
    // size computed, --disc dvd leaves the medium unpressed.
    if (options.medium) {
        if (!calc.enabled.MediaButtons)
            return Usage("--media while the MPEG file size is computed");
        calc.PressMedium(*options.medium);
    } else if (options.disc == DiscType::DVDVideo && calc.enabled.MediaButtons) {
        // A DVD is sized as a DVD, not as the CD the calculator starts with.
        calc.PressMedium(Medium::Dvd);
    }
    return std::nullopt;
}

int RunCalc(const CalcOptions& options) {
    // The settings file is found beside the running program, so the capacities are the desktop
    // program's configured ones.
    const SettingsFile settings(
        SettingsLocation::ForExecutable(RunningExecutablePath().parent_path() / "tolvane"));
    Calculator calc;
    // The capacities are in place before Open, which starts the calculator on the first CD medium.
    calc.media = ReadMediaCapacities(settings);
    calc.Open();

    if (const auto refused = EnterValues(calc, options)) return *refused;

    const CalculatorFields& f = calc.fields;
    // Each field text is converted with NumberOfText; a result that is not a JSON number is
    // treated by the loop below as no result.
    const Json videoKbps = NumberOfText(f.VideoBitRate);
    const Json mpegMb = NumberOfText(f.MpegFileSize);
    const Json discMb = NumberOfText(f.DatFileSize);
    const Json minutes = NumberOfText(f.PlayMin);
    const Json seconds = NumberOfText(f.PlaySec);
    // What cannot be computed shows as a negative or endless figure (or none) in the window.
    for (const auto& [name, value, text] :
         {std::tuple<const char*, const Json&, const std::string&>{"video bit rate", videoKbps,
                                                                   f.VideoBitRate},
          {"MPEG file size", mpegMb, f.MpegFileSize},
          {"play time", minutes, f.PlayMin},
          {"play time", seconds, f.PlaySec}}) {
        // The first field that is not a number or is below zero ends the run. The disc file size
        // is left out of the loop because a data disc shows none.
        if (!value.is_number() || value.get<double>() < 0)
            return Usage(std::string("these values give no ") + name + " ('" + text + "')");
    }

    // A file of some size that plays for no time: the bit rates leave no time to compute.
    if (minutes.get<double>() == 0 && seconds.get<double>() == 0 && mpegMb.get<double>() > 0)
        return Usage("these values give no play time (" + f.MpegFileSize + " MB in 0:00)");

    if (options.json) {
        Json record;
        record["SchemaVersion"] = kSchemaVersion;
        record["AudioBitRateKbps"] = NumberOfText(f.AudioBitRate);
        record["VideoBitRateKbps"] = videoKbps;
        record["MpegFileSizeMB"] = mpegMb;
        record["DiscFileSizeMB"] = discMb;
        // Minutes and seconds are known to be numbers here; 50:00 gives 50 * 60 + 0 = 3000.
        record["PlayTimeSeconds"] = minutes.get<std::int64_t>() * 60 + seconds.get<std::int64_t>();
        record["PlayTime"] = f.PlayMin + ":" + f.PlaySec;
        // States the size unit in the record, the MB of 1,048,576 bytes the help describes.
        record["MegabyteBytes"] = 1048576;
        AddOutcome(record, kExitOk, {});
        // Printed as a document holding this one record, matching the single JSON object the help
        // describes.
        RecordPrinter(JsonMode::Document, 1).Print(record);
        return kExitOk;
    }
    // The disc line gets its MB unit only when the field has a value, so a data disc prints
    // 'DiscFileSize=' alone.
    std::printf("VideoBitRate=%s kbit/s\nMpegFileSize=%s MB\nDiscFileSize=%s%s\nPlayTime=%s:%s\n",
                f.VideoBitRate.c_str(), f.MpegFileSize.c_str(), f.DatFileSize.c_str(),
                f.DatFileSize.empty() ? "" : " MB", f.PlayMin.c_str(), f.PlaySec.c_str());
    return kExitOk;
}

}  // namespace

Subcommand CalcCommand() {
    return {"calc", "calc [OPTIONS]", "the bit-rate calculator", kCalcUsage,
            [](CLI::App& command) -> std::function<int()> {
                // Shared so that the runner returned below still owns the texts CLI11 writes into
                // while parsing.
                auto a = std::make_shared<CalcArgs>();
                command.add_option("--compute", a->compute);
                command.add_option("--disc", a->disc);
                command.add_flag("--keep-vob", a->keepVob);
                command.add_option("--audio", a->audio);
                command.add_option("--video", a->video);
                command.add_option("--size", a->size);
                command.add_option("--time", a->time);
                command.add_option("--media", a->media);
                command.add_flag("--json", a->json);
                // Runs after parsing, when the bound texts and the option counts of command are
                // filled.
                return [a, &command] {
                    CalcOptions options;
                    if (auto code = Check(*a, command, options)) return *code;
                    return RunCalc(options);
                };
            }};
}

}  // namespace tolvane::cli
