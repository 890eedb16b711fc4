/*
 * Turns the VALUES options into edit-field settings. AddTo gives each option its own slot in
 * values_ and records it in names_. After parsing, Apply walks the parser's order of occurrences,
 * so each occurrence is applied after those before it. Number options go through CheckedFieldText.
 * List options go through ListEntryText, which matches typed text, English channel-mode names or
 * numbers with units against a list's entries. AcceptedValues and ValuesHelp build the texts that
 * show those lists.
 */
#include "Values.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/AsciiCase.h"

namespace tolvane::cli {
namespace {

struct NumberOption {
    const char* name;
    NumberField field;
};
// These two tables fix the order in which AddTo fills the slots, and Apply finds options by name
// in them again. Four number options plus five list options are the nine slots of values_.
constexpr std::array<NumberOption, 4> kNumberOptions{{
    {"--width", NumberField::FrameWidth},
    {"--height", NumberField::FrameHeight},
    {"--vbv", NumberField::VBVBuffer},
    {"--bitrate", NumberField::VideoBitRate},
}};

struct ListOption {
    const char* name;
    CodeList list;
};
constexpr std::array<ListOption, 5> kListOptions{{
    {"--aspect", CodeList::AspectRatio},
    {"--fps", CodeList::FrameRate},
    {"--audio-bitrate", CodeList::AudioBitRate},
    {"--sampling", CodeList::SamplingRate},
    {"--mode", CodeList::AudioMode},
}};

// The channel modes also go by English names, in any letter case.
struct ModeName {
    const char* name;
    const char* text;
};
// Two spellings can map to one text, as with joint and joint-stereo, so either selects the same
// entry.
constexpr ModeName kModeNames[] = {
    {"stereo", "ステレオ"},
    {"joint", "ジョイントステレオ"},
    {"joint-stereo", "ジョイントステレオ"},
    {"dual", "デュアルチャンネル"},
    {"dual-channel", "デュアルチャンネル"},
    {"mono", "モノラル"},
};

// The whole of `text` as a number; nothing when any of it is not.
std::optional<double> WholeNumber(std::string_view text) {
    // The 32-character cap bounds the copy. strtod must consume every character, so "12x" is
    // refused, and isfinite refuses infinities and NaN.
    if (text.empty() || text.size() > 32) return std::nullopt;
    // strtod needs a NUL-terminated string, which a string_view does not provide.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A typed number with its unit, if any, in the list's unit: "224k" and "224kbps" are 224000
// bit/s, "44.1kHz" is 44100 Hz. A bare small number counts in thousands for the audio lists, as
// people write bit rates in kbit/s and sampling rates in kHz.
std::optional<double> TypedNumber(CodeList list, std::string text) {
    text = AsciiLower(std::move(text));
    double scale = 1;
    // Where suffixes overlap, the longer is listed first: "kbit/s" before "bit/s", "kbps" before
    // "bps", "khz" before "hz". The size check keeps a bare unit from leaving an empty number. For
    // example, "44.1kHz" lowers to "44.1khz", loses "khz" and gives 44.1 × 1000 = 44100.
    for (const auto& [suffix, factor] : {std::pair<std::string_view, double>{"kbit/s", 1000},
                                         {"kbps", 1000},
                                         {"khz", 1000},
                                         {"bit/s", 1},
                                         {"bps", 1},
                                         {"hz", 1},
                                         {"fps", 1},
                                         {"k", 1000}}) {
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            text.resize(text.size() - suffix.size());
            scale = factor;
            break;
        }
    }
    const auto value = WholeNumber(text);
    if (!value) return std::nullopt;
    // For example, "224" becomes 224000 bit/s and "44.1" becomes 44100 Hz, while "48000" stays as
    // typed because it is not below 100.
    if (scale == 1 && list == CodeList::AudioBitRate && *value < 1000) scale = 1000;
    if (scale == 1 && list == CodeList::SamplingRate && *value < 100) scale = 1000;
    return *value * scale;
}

}  // namespace

// The list's own text in any letter case is tried first. Channel modes then try their English
// names and never numbers. The other lists parse the typed number and take the first entry whose
// text parses within the tolerance.
std::optional<std::string> ListEntryText(CodeList list, std::string_view typed) {
    const auto table = CodeTable(list);
    for (const CodeEntry& e : table)
        if (EqualsIgnoringAsciiCase(e.text, typed)) return e.text;
    if (list == CodeList::AudioMode) {
        for (const ModeName& m : kModeNames)
            if (EqualsIgnoringAsciiCase(m.name, typed)) return m.text;
        return std::nullopt;
    }
    const auto value = TypedNumber(list, std::string(typed));
    if (!value) return std::nullopt;
    // Frame rates are told to two or three decimals (29.97, 23.976); the others exactly.
    const double tolerance = list == CodeList::FrameRate ? 0.0051 : 0.00005;
    for (const CodeEntry& e : table) {
        // Entry texts that are not whole numbers never match a typed number.
        const auto entry = WholeNumber(e.text);
        if (entry && std::fabs(*entry - *value) < tolerance) return e.text;
    }
    return std::nullopt;
}

// Channel modes are shown by four English names, not the list's own texts; the other lists by
// their entry texts in table order. The separator goes only between items, so an empty table gives
// an empty string.
std::string AcceptedValues(CodeList list, std::string_view separator) {
    std::string text;
    const auto add = [&](std::string_view value) {
        if (!text.empty()) text += separator;
        text += value;
    };
    if (list == CodeList::AudioMode) {
        for (const char* name : {"stereo", "joint", "dual", "mono"}) add(name);
        return text;
    }
    for (const CodeEntry& e : CodeTable(list)) add(e.text);
    return text;
}

std::string ValuesHelp() {
    return "VALUES (each sets one header value, in the order given):\n"
           "  --vcd                 the Video-CD values, applied first (PAL ones for a\n"
           "                        25 frames/s stream, NTSC ones otherwise)\n"
           "  --width N, --height N frame size in pixels\n"
           "  --vbv BYTES           VBV buffer size in bytes\n"
           "  --bitrate BPS         video bit rate in bit/s\n"
           "  --aspect " +
           AcceptedValues(CodeList::AspectRatio, "|") +
           "\n"
           "                        pel aspect ratio (height/width); 1.095 will do\n"
           "  --fps " +
           AcceptedValues(CodeList::FrameRate, "|") +
           "\n"
           "                        frame rate; 25 or 29.97 will do\n"
           "  --audio-bitrate " +
           AcceptedValues(CodeList::AudioBitRate, "|") +
           "\n"
           "                        audio bit rate in bit/s; 224, 224k or 224kbps will do\n"
           "  --sampling " +
           AcceptedValues(CodeList::SamplingRate, "|") +
           "\n"
           "                        sampling frequency in Hz; 44.1 or 44.1kHz will do\n"
           "  --mode " +
           AcceptedValues(CodeList::AudioMode, "|") +
           "\n"
           "                        channel mode (also joint-stereo, dual-channel, or the\n"
           "                        Japanese texts of the list)\n"
           "Names and units are taken in any letter case.\n";
}

// k numbers the slots in declaration order, and each lambda call takes the next one.
void ValueOptions::AddTo(CLI::App& command) {
    command.add_flag("--vcd", vcd_);
    std::size_t k = 0;
    auto add = [&](const char* name) {
        // allow_extra_args(false) keeps each occurrence to one value, so a repeated option
        // collects one result per occurrence in its slot.
        const CLI::Option* option = command.add_option(name, values_[k++])->allow_extra_args(false);
        names_[option] = name;
    };
    for (const auto& o : kNumberOptions) add(o.name);
    for (const auto& o : kListOptions) add(o.name);
}

std::optional<std::string> ValueOptions::Apply(const CLI::App& command, bool fileOpen,
                                               FieldValues& fields) const {
    // --vcd is applied before the loop, so a field option given with it overrides its value
    // wherever it stands on the command line.
    if (vcd_) SetVideoCdValues(fields, fileOpen);
    // The options in the order given: each occurrence takes the next of its option's values.
    std::map<const CLI::Option*, std::size_t> taken;
    // parse_order lists each occurrence on its own, and `taken` counts how many of an option's
    // results are used. The second --fps therefore takes the second --fps value.
    for (const CLI::Option* option : command.parse_order()) {
        const auto named = names_.find(option);
        // Options that are not field options, such as --vcd itself, have no entry in names_ and
        // are skipped.
        if (named == names_.end()) continue;
        const std::string& name = named->second;
        const std::string& value = option->results().at(taken[option]++);
        // Number values are never refused here; they pass through CheckedFieldText before the
        // field keeps them.
        for (const auto& o : kNumberOptions)
            if (name == o.name) fields.Text(o.field) = CheckedFieldText(o.field, value);
        for (const auto& o : kListOptions) {
            if (name != o.name) continue;
            const auto text = ListEntryText(o.list, value);
            // An unmatched text, or one SelectText refuses, ends Apply at once. Fields set by
            // earlier options keep their new values, and the error lists the accepted values
            // separated by spaces.
            if (!text || !fields.SelectText(o.list, *text))
                return name + ": '" + value + "' is not one of " + AcceptedValues(o.list, " ");
        }
    }
    return std::nullopt;
}

}  // namespace tolvane::cli
