// tolvane-cli info [--json] FILE: the analysis that opening a file in the main window runs.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "analysis/OpenFile.h"

namespace tolvane::cli {
namespace {

constexpr const char* kInfoHelp =
    "Usage: tolvane-cli info [--json] FILE\n"
    "\n"
    "Analyse an MPEG-1 program stream as opening it in the main window does and print the\n"
    "analysis report.\n"
    "\n"
    "  --json   print the stream information record, the estimated video bit rate and the\n"
    "           recovery file path as one JSON object; bytes of a text (a file name) that are\n"
    "           not UTF-8 are replaced by U+FFFD\n"
    "\n"
    "While the frames are counted for longer than a second, the percentage counted goes to\n"
    "stderr when it is a terminal.\n";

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

// The record by its field names in their order, flags as booleans, the two byte groups as hex.
std::string Json(const FileAnalysis& a) {
    const MpegInfo& i = a.info;
    nlohmann::ordered_json j;
    j["FilePath"] = i.FilePath;
    j["Comment"] = i.Comment;
    j["FrameWidth"] = i.FrameWidth;
    j["FrameHeight"] = i.FrameHeight;
    j["AspectRatioCode"] = i.AspectRatioCode;
    j["VbvBufferSize"] = i.VbvBufferSize;
    j["FrameRateCode"] = i.FrameRateCode;
    j["VideoBitRate"] = i.VideoBitRate;
    j["VideoPackSize"] = i.VideoPackSize;
    j["FrameCount"] = i.FrameCount;
    j["PlayTimeMs"] = i.PlayTimeMs;
    j["HasVideoPaddingPack"] = i.HasVideoPaddingPack;
    j["VideoPaddingPackSize"] = i.VideoPaddingPackSize;
    j["VideoPaddingPackPos"] = i.VideoPaddingPackPos;
    j["AudioBitRateIndex"] = i.AudioBitRateIndex;
    j["SamplingRateIndex"] = i.SamplingRateIndex;
    j["AudioModeIndex"] = i.AudioModeIndex;
    j["AudioPackSize"] = i.AudioPackSize;
    j["HasAudioPaddingPack"] = i.HasAudioPaddingPack;
    j["AudioPaddingPackSize"] = i.AudioPaddingPackSize;
    j["AudioPaddingPackPos"] = i.AudioPaddingPackPos;
    j["SequenceHeaderPos"] = i.SequenceHeaderPos;
    j["AudioHeaderPos"] = i.AudioHeaderPos;
    j["MuxRate"] = i.MuxRate;
    j["SequenceHeaderBytes"] = HexBytes(i.SequenceHeaderBytes);
    j["AudioHeaderBytes"] = HexBytes(i.AudioHeaderBytes);
    // The main window's estimate is a number as its box shows it ("#0").
    j["EstimatedVideoBitRate"] =
        nlohmann::ordered_json::parse(a.estimatedVideoBitRate, nullptr, /*allow_exceptions=*/false);
    if (j["EstimatedVideoBitRate"].is_discarded())
        j["EstimatedVideoBitRate"] = a.estimatedVideoBitRate;
    j["RecoveryFilePath"] = a.recoveryFilePath;
    return j.dump(2, ' ', /*ensure_ascii=*/false,
                  nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

std::string WithLineFeeds(const std::string& crlfText) {
    std::string out;
    for (std::size_t k = 0; k < crlfText.size(); ++k)
        if (!(crlfText[k] == '\r' && k + 1 < crlfText.size() && crlfText[k + 1] == '\n'))
            out += crlfText[k];
    return out + "\n";
}

}  // namespace

Subcommand InfoCommand() {
    return {"info", "info [--json] FILE", "analyse an MPEG-1 program stream and print its report",
            kInfoHelp, [](CLI::App& command) -> std::function<int()> {
                struct Args {
                    bool json = false;
                    std::vector<std::string> files;
                };
                auto args = std::make_shared<Args>();
                command.add_flag("--json", args->json);
                command.add_option("FILE", args->files);
                return [args, &command] {
                    if (auto refused = RefuseLeftOvers(command, "one FILE")) return *refused;
                    if (args->files.size() != 1) return MissingOperands(command);
                    FileAnalysis a;
                    if (auto code = OpenForCli(args->files[0], a)) return *code;
                    const std::string out = args->json ? Json(a) : WithLineFeeds(a.reportText);
                    std::fwrite(out.data(), 1, out.size(), stdout);
                    return kExitOk;
                };
            }};
}

}  // namespace tolvane::cli
