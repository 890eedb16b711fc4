// tolvane-cli info [--json] FILE: the analysis that opening a file in the main window runs.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Commands.h"
#include "Decoded.h"
#include "OpenForCli.h"
#include "Records.h"
#include "TrackOperand.h"
#include "analysis/OpenFile.h"
#include "common/Translate.h"

namespace tolvane::cli {
namespace {

// The help for the info command; InfoCommand appends kTrackHelp to it, so the track option's own
// help lines follow this text.
constexpr const char* kInfoHelp =
    "Usage: tolvane-cli info [--json | --json-lines] FILE...\n"
    "\n"
    "Analyse each FILE (an MPEG-1 program stream) as the desktop program does when it opens\n"
    "the file, and print its analysis report; the reports of several files follow one another, "
    "each naming\n"
    "its file. The exit status is the worst of the files': a stream without video is reported,\n"
    "then fails (exit 1).\n"
    "\n"
    "  --json        print each file's record as a JSON object (an array of them for several\n"
    "                files): the stream information record, the estimated video bit rate, the\n"
    "                recovery file path and the decoded values beside their codes; bytes of a\n"
    "                text (a file name) that are not UTF-8 are replaced by U+FFFD\n"
    "  --json-lines  the same records as JSON Lines, one a line\n"
    "\n"
    "While the frames are counted for longer than a second, the percentage counted goes to\n"
    "stderr when it is a terminal.\n";

// Writes each byte as two uppercase hex digits, with single spaces between bytes and none at the
// end: {0x00, 0xB3, 0x1F} gives "00 B3 1F". Four chars fit one space, two digits and the
// terminator.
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
Json Record(const FileAnalysis& a) {
    const MpegInfo& i = a.info;
    // The record starts from NewRecord with the analysed file's path, and the fields follow in a
    // fixed order.
    Json j = NewRecord(i.FilePath);
    j["PositionsCountFrom"] = 1;
    j["Comment"] = i.Comment;
    j["FrameWidth"] = i.FrameWidth;
    j["FrameHeight"] = i.FrameHeight;
    j["AspectRatioCode"] = i.AspectRatioCode;
    // Each code is followed by its decoded value, so a reader doesn't need the code tables.
    j["AspectRatio"] = AspectRatioOfCode(i.AspectRatioCode);
    j["VbvBufferSize"] = i.VbvBufferSize;
    j["FrameRateCode"] = i.FrameRateCode;
    AddFrameRate(j, i.FrameRateCode);
    j["VideoBitRate"] = i.VideoBitRate;
    j["VideoPackSize"] = i.VideoPackSize;
    j["FrameCount"] = i.FrameCount;
    j["PlayTimeMs"] = i.PlayTimeMs;
    // Taken from the play time text the window shows, not computed from PlayTimeMs.
    j["PlayTimeSeconds"] = NumberOfText(a.playTimeText);
    j["HasVideoPaddingPack"] = i.HasVideoPaddingPack;
    j["VideoPaddingPackSize"] = i.VideoPaddingPackSize;
    j["VideoPaddingPackPos"] = i.VideoPaddingPackPos;
    j["AudioBitRateIndex"] = i.AudioBitRateIndex;
    j["AudioBitRateBps"] = AudioBitRateOfIndex(i.AudioBitRateIndex);
    j["SamplingRateIndex"] = i.SamplingRateIndex;
    j["SamplingRateHz"] = SamplingRateOfIndex(i.SamplingRateIndex);
    j["AudioModeIndex"] = i.AudioModeIndex;
    j["AudioMode"] = AudioModeName(i.AudioModeIndex);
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
    j["EstimatedVideoBitRate"] = NumberOfText(a.estimatedVideoBitRate);
    // When NumberOfText gives null for the box's text, the text itself is stored, so the estimate
    // the window showed is kept rather than dropped.
    if (j["EstimatedVideoBitRate"].is_null()) j["EstimatedVideoBitRate"] = a.estimatedVideoBitRate;
    j["RecoveryFilePath"] = a.recoveryFilePath;
    return j;
}

// Drops each '\r' that comes right before a '\n', keeps a lone '\r', and ends with one '\n':
// "A\r\nB" becomes "A\nB\n".
std::string WithLineFeeds(const std::string& crlfText) {
    std::string out;
    for (std::size_t k = 0; k < crlfText.size(); ++k)
        if (!(crlfText[k] == '\r' && k + 1 < crlfText.size() && crlfText[k + 1] == '\n'))
            out += crlfText[k];
    return out + "\n";
}

// One file: its report (or record), and its exit status.
int InfoOfFile(const std::string& path, int trackNumber, JsonMode mode, RecordPrinter& printer) {
    OutcomeLines lines;
    // In text mode no outcome lines are gathered (null). The JSON modes collect them into `lines`,
    // which AddOutcome later puts into the record.
    const Output io{stdout, stderr, path, false, mode == JsonMode::Text ? nullptr : &lines};
    FileAnalysis a;
    int status = kExitOk;
    // The track operand is resolved before analysis; if it fails, analysis is skipped and its
    // status is kept.
    TrackOperand track = OpenTrackOperand(io, path, trackNumber);
    if (track.failed) {
        status = *track.failed;
    } else if (auto code = OpenForCli(io, path, a, {}, track.stream.get())) {
        status = *code;
    } else if (mode == JsonMode::Text) {
        // The report as the window saves it, its labels in the chosen language.
        const std::string out = WithLineFeeds(
            CurrentLanguage() == Language::Japanese
                ? a.reportText
                : BuildReportText(a.info.FilePath, a.info, a.shownComment, /*translated=*/true));
        std::fwrite(out.data(), 1, out.size(), stdout);
        // The report is flushed at once, so it is fully on stdout before the no-video step or the
        // next file writes anything.
        std::fflush(stdout);
    }
    // A stream without video is reported as it is, then fails.
    if (status == kExitOk && HasNoVideo(a)) status = FailNoVideo(io);
    if (mode != JsonMode::Text) {
        Json record =
            status == kExitOk || a.result == OpenResult::Analysed ? Record(a) : NewRecord(path);
        // Track keys are added when a track stream was opened or a track number above zero was
        // given.
        if (track.stream || trackNumber > 0) AddTrackKeys(record, trackNumber);
        AddOutcome(record, status, lines);
        printer.Print(record);
    }
    return status;
}

}  // namespace

// The name, synopsis, summary and help come first, then a setup function that binds the options
// and returns the action to run.
Subcommand InfoCommand() {
    return {
        "info", "info [--json] FILE...", "analyse MPEG-1 program streams and print their reports",
        std::string(kInfoHelp) + kTrackHelp, [](CLI::App& command) -> std::function<int()> {
            struct Args {
                JsonOptions json;
                std::vector<std::string> files;
                int track = 0;
            };
            // Shared, so the fields that CLI11 fills stay alive after setup returns; the action
            // captures this same pointer.
            auto args = std::make_shared<Args>();
            args->json.AddTo(command);
            AddTrackOption(command, args->track);
            command.add_option("FILE", args->files);
            // The command is captured by reference, so it must outlive the action.
            return [args, &command] {
                if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
                if (args->files.empty()) return MissingOperands(command);
                const JsonMode mode = args->json.Mode();
                // The printer is given the file count, so it can print one record or an array of
                // them, as the help describes.
                RecordPrinter printer(mode, args->files.size());
                int status = kExitOk;
                for (std::size_t k = 0; k < args->files.size(); ++k) {
                    // Reports of several files are set apart by a blank line.
                    if (k > 0 && mode == JsonMode::Text) std::fputc('\n', stdout);
                    // Every file is processed even after one fails, and Worst keeps the worst
                    // status seen so far.
                    status = Worst(status, InfoOfFile(args->files[k], args->track, mode, printer));
                }
                return status;
            };
        }};
}

}  // namespace tolvane::cli
