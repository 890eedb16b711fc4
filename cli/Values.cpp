#include "Values.h"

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

std::optional<bool> TakeValueOption(const std::vector<std::string>& args, std::size_t& i,
                                    ValueOptions& out, std::string& error) {
    const std::string& arg = args[i];
    if (arg == "--vcd") {
        out.vcd = true;
        ++i;
        return true;
    }
    bool known = false;
    for (const auto& o : kNumberOptions) known |= arg == o.name;
    for (const auto& o : kListOptions) known |= arg == o.name;
    if (!known) return std::nullopt;
    if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
    }
    out.settings.emplace_back(arg, args[i + 1]);
    i += 2;
    return true;
}

std::optional<std::string> ApplyValueOptions(const ValueOptions& options, bool fileOpen,
                                             FieldValues& fields) {
    if (options.vcd) SetVideoCdValues(fields, fileOpen);
    for (const auto& [name, value] : options.settings) {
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
