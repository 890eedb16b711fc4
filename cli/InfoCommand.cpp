// tolvane-cli info [--json] FILE: the analysis that opening a file in the main window runs.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "analysis/OpenFile.h"
#include "common/Numbers.h"

namespace tolvane::cli {
namespace {

constexpr const char* kInfoUsage =
    "Usage: tolvane-cli info [--json] FILE\n"
    "\n"
    "Analyse an MPEG-1 program stream as opening it in the main window does and print the\n"
    "analysis report.\n"
    "\n"
    "  --json   print the stream information record, the estimated video bit rate and the\n"
    "           recovery file path as one JSON object\n";

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

template <std::size_t N>
std::string HexBytes(const std::array<std::uint8_t, N>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", bytes[i]);
        out += buf;
    }
    return out;
}

std::string Json(const FileAnalysis& a) {
    const MpegInfo& i = a.info;
    const auto num = [](auto v) { return std::to_string(v); };
    const auto flag = [](bool v) { return std::string(v ? "true" : "false"); };
    const std::pair<const char*, std::string> fields[] = {
        {"FilePath", JsonString(i.FilePath)},
        {"Comment", JsonString(i.Comment)},
        {"FrameWidth", num(i.FrameWidth)},
        {"FrameHeight", num(i.FrameHeight)},
        {"AspectRatioCode", num(i.AspectRatioCode)},
        {"VbvBufferSize", num(i.VbvBufferSize)},
        {"FrameRateCode", num(i.FrameRateCode)},
        {"VideoBitRate", num(i.VideoBitRate)},
        {"VideoPackSize", num(i.VideoPackSize)},
        {"FrameCount", num(i.FrameCount)},
        {"PlayTimeMs", num(i.PlayTimeMs)},
        {"HasVideoPaddingPack", flag(i.HasVideoPaddingPack)},
        {"VideoPaddingPackSize", num(i.VideoPaddingPackSize)},
        {"VideoPaddingPackPos", num(i.VideoPaddingPackPos)},
        {"AudioBitRateIndex", num(i.AudioBitRateIndex)},
        {"SamplingRateIndex", num(i.SamplingRateIndex)},
        {"AudioModeIndex", num(i.AudioModeIndex)},
        {"AudioPackSize", num(i.AudioPackSize)},
        {"HasAudioPaddingPack", flag(i.HasAudioPaddingPack)},
        {"AudioPaddingPackSize", num(i.AudioPaddingPackSize)},
        {"AudioPaddingPackPos", num(i.AudioPaddingPackPos)},
        {"SequenceHeaderPos", num(i.SequenceHeaderPos)},
        {"AudioHeaderPos", num(i.AudioHeaderPos)},
        {"MuxRate", num(i.MuxRate)},
        {"SequenceHeaderBytes", JsonString(HexBytes(i.SequenceHeaderBytes))},
        {"AudioHeaderBytes", JsonString(HexBytes(i.AudioHeaderBytes))},
        {"EstimatedVideoBitRate", a.estimatedVideoBitRate},
        {"RecoveryFilePath", JsonString(a.recoveryFilePath)},
    };
    std::string out = "{\n";
    for (std::size_t k = 0; k < std::size(fields); ++k)
        out += std::string("  \"") + fields[k].first + "\": " + fields[k].second + (k + 1 < std::size(fields) ? ",\n" : "\n");
    return out + "}\n";
}

std::string WithLineFeeds(const std::string& crlfText) {
    std::string out;
    for (std::size_t k = 0; k < crlfText.size(); ++k)
        if (!(crlfText[k] == '\r' && k + 1 < crlfText.size() && crlfText[k + 1] == '\n')) out += crlfText[k];
    return out + "\n";
}

}  // namespace

int RunInfo(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kInfoUsage, stdout);
            return kExitOk;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tolvane-cli info: unknown option '%s'\n", argv[k]);
            return kExitUsage;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 1) {
        std::fputs(kInfoUsage, stderr);
        return kExitUsage;
    }

    FileAnalysis a;
    if (auto code = OpenForCli(files[0], a)) return *code;
    const std::string out = json ? Json(a) : WithLineFeeds(a.reportText);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

}  // namespace tolvane::cli
