#include "Values.h"

#include <CLI/CLI.hpp>
#include <array>

namespace tolvane::cli {
namespace {

struct NumberOption {
    const char* name;
    NumberField field;
};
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

// The channel modes also go by their English names.
std::string ModeText(const std::string& value) {
    if (value == "stereo") return "ステレオ";
    if (value == "joint") return "ジョイントステレオ";
    if (value == "dual") return "デュアルチャンネル";
    if (value == "mono") return "モノラル";
    return value;
}

}  // namespace

const char* const kValuesHelp =
    "VALUES (each sets one field of the main window, in the order given):\n"
    "  --vcd                 the Video-CD (NTSC) values button, applied first\n"
    "  --width N, --height N frame size in pixels\n"
    "  --aspect TEXT         aspect ratio, one of 1.0000 0.6735 ... 1.0950 ... 1.2015\n"
    "  --fps TEXT            frame rate, one of 23.976 24.000 25.000 29.970 30.000 50.000 59.940 60.000\n"
    "  --vbv BYTES           VBV buffer size in bytes\n"
    "  --bitrate BPS         video bit rate in bit/s\n"
    "  --audio-bitrate TEXT  audio bit rate, e.g. 224000\n"
    "  --sampling TEXT       44100, 48000 or 32000\n"
    "  --mode TEXT           stereo, joint, dual, mono (or the Japanese texts)\n";

void ValueOptions::AddTo(CLI::App& command) {
    command.add_flag("--vcd", vcd_);
    std::size_t k = 0;
    auto add = [&](const char* name) {
        const CLI::Option* option = command.add_option(name, values_[k++])->allow_extra_args(false);
        names_[option] = name;
    };
    for (const auto& o : kNumberOptions) add(o.name);
    for (const auto& o : kListOptions) add(o.name);
}

std::optional<std::string> ValueOptions::Apply(const CLI::App& command, bool fileOpen,
                                               FieldValues& fields) const {
    if (vcd_) SetVideoCdValues(fields, fileOpen);
    // The options in the order given: each occurrence takes the next of its option's values.
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : command.parse_order()) {
        const auto named = names_.find(option);
        if (named == names_.end()) continue;
        const std::string& name = named->second;
        const std::string& value = option->results().at(taken[option]++);
        for (const auto& o : kNumberOptions)
            if (name == o.name) fields.Text(o.field) = CheckedFieldText(o.field, value);
        for (const auto& o : kListOptions) {
            if (name != o.name) continue;
            const std::string text = o.list == CodeList::AudioMode ? ModeText(value) : value;
            if (!fields.SelectText(o.list, text)) return name + ": '" + value + "' is not in the list";
        }
    }
    return std::nullopt;
}

}  // namespace tolvane::cli
