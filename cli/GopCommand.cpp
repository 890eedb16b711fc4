// tolvane-cli gop FILE [--start PCT] [--end PCT] [-o REPORT | --json]: the GOP analysis of the
// menu command, after its dialog and its range window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Decoded.h"
#include "Records.h"
#include "analysis/notices/OpenNotices.h"
#include "common/Files.h"
#include "common/Numbers.h"
#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "gop/GopTexts.h"
#include "gop/notices/GopNotices.h"
#include "syntax/CodeTables.h"

namespace tolvane::cli {
namespace {

constexpr const char* kGopUsage =
    "Usage: tolvane-cli gop [--start PCT] [--end PCT] [-o REPORT | --json | --json-lines]\n"
    "                       FILE...\n"
    "\n"
    "The GOP analysis of the desktop program: every sequence header, GOP header (with its time\n"
    "code) and picture (with its coding type and temporal reference) of a percentage range of\n"
    "each FILE, then a summary naming the file. A file without any MPEG start code fails\n"
    "(exit 1); the exit status is the worst of the files'.\n"
    "\n"
    "  --start PCT  start of the range in percent of the file length (0-99, default 0)\n"
    "  --end PCT    end of the range (1-100, default 100); values outside are pulled to the\n"
    "               bounds and rounded half to even; an end at or below the start gives the\n"
    "               summary only\n"
    "  -o REPORT    write the report file as the desktop program writes it (Shift_JIS, CR LF),\n"
    "               under a temporary name beside REPORT, put in place at the end (one FILE)\n"
    "  --json       print the scan as one JSON document: sequence headers, GOPs with their time\n"
    "               codes, flags and pictures, and the summary (an array of them for several\n"
    "               files); positions count from 1\n"
    "  --json-lines the same documents as JSON Lines, one a line\n"
    "\n"
    "Without -o or --json the report is printed in UTF-8 with LF line ends. Progress goes to\n"
    "stderr when it is a terminal.\n";

// A percentage as the range window stores it when it closes: pulled to its bounds, then rounded
// half to even. Nothing when the text is not a number.
std::optional<double> Percent(std::string_view text, double low, double high) {
    if (!IsWholeNumber(text)) return std::nullopt;
    double value = ReadLeadingNumber(text);
    if (value > high) value = high;
    if (value < low) value = low;
    return RoundHalfEven(value);
}

// The progress line on stderr (when it is a terminal) and the interruption by a signal.
class CliObserver : public GopScanObserver {
  public:
    bool BeforeWindow() override { return InterruptingSignal() == 0; }
    void WindowRead(double fraction) override {
        if (!show_) return;
        std::fprintf(stderr, "\r解析中...%s%%", Format0_00(fraction * 100).c_str());
        shown_ = true;
    }
    bool AfterGopHeader() override { return InterruptingSignal() == 0; }
    ~CliObserver() override {
        if (shown_) std::fputc('\n', stderr);
    }

  private:
    bool show_ = ::isatty(STDERR_FILENO) == 1;
    bool shown_ = false;
};

// The report's lines on stdout in UTF-8 with LF.
class StdoutReport : public GopReportOutput {
  public:
    void Line(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
};

// The scan as a JSON document.
class JsonScan : public GopScanListener {
  public:
    Json sequenceHeaders = Json::array();
    Json displayExtensions = Json::array();
    Json gops = Json::array();
    Json leadingPictures = Json::array();  // pictures met before the first GOP header

    void Picture(std::int64_t position, const syntax::PictureHeader& header) override {
        const auto letter = syntax::PictureCodingTypeLetter(header.codingType);
        Json picture = {{"Position", position},
                        {"Type", letter ? std::string(1, *letter) : std::string("Reserved")},
                        {"CodingType", header.codingType},
                        {"TemporalReference", header.temporalReference}};
        (gops.empty() ? leadingPictures : gops.back()["Pictures"]).push_back(std::move(picture));
    }
    void SequenceHeader(const GopSequenceHeaderEvent& e) override {
        const syntax::SequenceHeader& h = e.header;
        sequenceHeaders.push_back({{"Position", e.position},
                                   {"VideoStreamType", e.mpeg2 ? "MPEG-2" : "MPEG-1"},
                                   {"FrameWidth", h.horizontalSize},
                                   {"FrameHeight", h.verticalSize},
                                   {"AspectRatioCode", h.aspectRatioCode},
                                   {"AspectRatio", GopAspectRatioText(e.aspectIndex)},
                                   {"FrameRateCode", h.frameRateCode},
                                   {"FrameRate", GopFrameRateText(h.frameRateCode)},
                                   {"VideoBitRate", h.BitRate()},
                                   {"VbvBufferSize", h.VbvBufferSize()}});
        AddFrameRate(sequenceHeaders.back(), h.frameRateCode);
    }
    void DisplayExtension(const GopDisplayExtensionEvent& e) override {
        displayExtensions.push_back({{"Position", e.position},
                                     {"DisplayWidth", e.extension.displayHorizontalSize},
                                     {"DisplayHeight", e.extension.displayVerticalSize}});
    }
    void GopHeader(const GopHeaderEvent& e) override {
        const syntax::GopHeader& g = e.header;
        const TimeCodeFrame frame =
            TimeCodeFrameOf(g.hours, g.minutes, g.seconds, g.pictures, e.frameRate, g.dropFrame);
        Json timeCode = {{"Hours", g.hours},         {"Minutes", g.minutes},
                         {"Seconds", g.seconds},     {"Pictures", g.pictures},
                         {"DropFrame", g.dropFrame}, {"Frame", frame.frame},
                         {"Elapsed", nullptr},       {"ElapsedNotGivenBecause", nullptr}};
        // A time code is turned into elapsed time only at a known rate and without drop frames.
        if (!frame.converted)
            timeCode["ElapsedNotGivenBecause"] =
                g.dropFrame ? "drop-frame time code" : "no frame rate known";
        if (frame.converted)
            timeCode["Elapsed"] =
                std::to_string(frame.hours) + ":" + std::to_string(frame.minutes) + ":" +
                std::to_string(frame.seconds) + ":" + std::to_string(frame.pictures);
        gops.push_back({{"Position", e.position},
                        {"Number", e.number},
                        {"TimeCode", std::move(timeCode)},
                        {"ClosedGop", g.closedGop},
                        {"BrokenLink", g.brokenLink},
                        {"Pictures", Json::array()}});
    }
};

Json Summary(const GopScanState& state) {
    const syntax::SequenceHeader h = syntax::ReadSequenceHeader(state.sequence);
    Json summary = {
        {"VideoStreamType", state.StreamTypeText()},
        {"FrameWidth", h.horizontalSize},
        {"FrameHeight", h.verticalSize},
        {"AspectRatio", GopAspectRatioText(state.aspectTableOffset + h.aspectRatioCode)},
        {"FrameRate", GopFrameRateText(h.frameRateCode)},
        {"FrameRateFps", nullptr},
        {"FrameRateFraction", nullptr},
        {"VideoBitRate", h.BitRate()},
        {"VbvBufferSize", h.VbvBufferSize()},
        {"DisplayWidth", nullptr},
        {"DisplayHeight", nullptr},
        {"Audio", nullptr},
        {"TimeCode", TimeCodeModeText(state.dropFrame)},
        {"GopHeaderCount", state.gopHeaderCount},
        {"SequenceHeaderCount", state.sequenceHeaderCount},
        {"MaxFrameCountInGop", state.maxPictureCount}};
    AddFrameRate(summary, h.frameRateCode);
    if (state.HasDisplaySize()) {
        summary["DisplayWidth"] = state.Display().displayHorizontalSize;
        summary["DisplayHeight"] = state.Display().displayVerticalSize;
    }
    if (const auto& a = state.audio) {
        summary["Audio"] = {{"AudioStreamType", AudioLayerText(a->layerCode)},
                            {"AudioBitRate", a->layerCode != 0 ? Json(AudioBitRateText(
                                                                     a->layerCode, a->bitRateIndex))
                                                               : Json(nullptr)},
                            {"SamplingRate", AudioSamplingRateText(a->samplingRateIndex)},
                            {"Mode", AudioModeText(a->mode)}};
        const auto kbps = syntax::Mpeg1AudioKilobitsPerSecond(a->layerCode, a->bitRateIndex);
        summary["Audio"]["AudioBitRateBps"] = kbps ? Json(*kbps * 1000) : Json(nullptr);
        summary["Audio"]["SamplingRateHz"] = SamplingRateOfIndex(a->samplingRateIndex);
        summary["Audio"]["AudioMode"] = AudioModeName(a->mode);
    }
    return summary;
}

const char* EndText(GopScanEnd end) {
    switch (end) {
        case GopScanEnd::Completed:
            return "Completed";
        case GopScanEnd::Unreadable:
            return "Unreadable";
        case GopScanEnd::Stopped:
            return "Stopped";
        case GopScanEnd::ReadFailed:
            return "ReadFailed";
    }
    return "";
}

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The exit status and message of a scan that did not complete.
int Finish(const Output& io, const GopScanResult& result) {
    switch (result.end) {
        case GopScanEnd::Completed:
            return kExitOk;
        case GopScanEnd::Unreadable:
            return Fail(io, gop_notices::kBadFileName, result.reason);
        case GopScanEnd::ReadFailed:
            return Fail(io, gop_notices::kReadFailed, result.reason);
        case GopScanEnd::Stopped:
            std::fputs("tolvane-cli gop: interrupted\n", stderr);
            return 128 + InterruptingSignal();
    }
    return kExitFailed;
}

// True when the scan met no header at all: no sequence, GOP or picture header, no audio frame.
bool MetNothing(const GopScanState& state) {
    return state.sequenceHeaderCount == 0 && state.gopHeaderCount == 0 &&
           state.maxPictureCount == 0 && state.picturesSinceHeader == 0 && !state.audio;
}

// True when the file holds a start code prefix 00 00 01 anywhere. Read only for a scan that met
// nothing, to tell a file that is no MPEG stream at all from a range without headers.
bool HoldsStartCode(const std::string& path) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) return false;
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<unsigned char> block(kBlock + 2);
    std::size_t carried = 0;  // the last two bytes of the block before, at the front
    for (std::int64_t offset = 0;;) {
        const ssize_t got = ::pread(file.fd.get(), block.data() + carried, kBlock, offset);
        if (got <= 0) return false;
        const std::size_t size = carried + static_cast<std::size_t>(got);
        for (std::size_t k = 0; k + 2 < size; ++k)
            if (block[k] == 0 && block[k + 1] == 0 && block[k + 2] == 1) return true;
        offset += got;
        carried = std::min<std::size_t>(size, 2);
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(size - carried),
                  block.begin() + static_cast<std::ptrdiff_t>(size), block.begin());
    }
}

// The failure of a file that is no MPEG stream: nothing to report.
std::optional<int> RefuseNonMpeg(const Output& io, const std::string& path,
                                 const GopScanResult& result) {
    if (result.end != GopScanEnd::Completed || !MetNothing(result.state) || HoldsStartCode(path))
        return std::nullopt;
    return Fail(io, messages::kBadMpegFile, "no MPEG start code in the file");
}

// The command line as given (the percentages as texts, checked here).
struct GopArgs {
    std::vector<std::string> files;
    std::string start, end, output;
    JsonOptions json;
};

// The scan of one file in the form asked for; its exit status.
int GopOfFile(const std::string& given, double start, double end,
              const std::optional<std::string>& output, JsonMode mode, RecordPrinter& printer) {
    OutcomeLines lines;
    const Output io{stdout, stderr, given, false, mode == JsonMode::Text ? nullptr : &lines};
    const std::string path =
        std::filesystem::absolute(std::filesystem::path(given)).lexically_normal().string();
    CliObserver observer;

    if (mode != JsonMode::Text) {
        JsonScan scan;
        const GopScanResult result = ScanGopFile(path, start, end, scan, observer);
        Json document = NewRecord(given);
        int status = kExitOk;
        if (result.end == GopScanEnd::Unreadable) {
            status = Finish(io, result);
        } else if (auto refused = RefuseNonMpeg(io, path, result)) {
            status = *refused;
        } else {
            // The percentages are whole numbers once stored.
            document.update(Json{{"PositionsCountFrom", 1},
                                 {"FileName", path},
                                 {"StartPercent", static_cast<std::int64_t>(start)},
                                 {"EndPercent", static_cast<std::int64_t>(end)},
                                 {"FirstPosition", result.range.first},
                                 {"LastPosition", result.range.last},
                                 {"End", EndText(result.end)},
                                 {"SequenceHeaders", std::move(scan.sequenceHeaders)},
                                 {"DisplayExtensions", std::move(scan.displayExtensions)},
                                 {"LeadingPictures", std::move(scan.leadingPictures)},
                                 {"Gops", std::move(scan.gops)},
                                 {"Summary", Summary(result.state)}});
            status = Finish(io, result);
        }
        AddOutcome(document, status, lines);
        printer.Print(document);
        return status;
    }

    if (!output) {
        StdoutReport out;
        GopReportBody body(out);
        const GopScanResult result = ScanGopFile(path, start, end, body, observer);
        if (result.end == GopScanEnd::Unreadable) return Finish(io, result);
        if (auto refused = RefuseNonMpeg(io, path, result)) return *refused;
        WriteGopSummary(result.state, path, out);
        std::fflush(stdout);
        return Finish(io, result);
    }

    // The report would replace the stream it describes.
    const Output reportIo{stdout, stderr, *output};
    if (SameFile(*output, path))
        return Fail(reportIo, gop_notices::kBadFileName, "REPORT is FILE itself");
    struct stat st {};
    if (::stat(output->c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Fail(reportIo, gop_notices::kBadFileName, "REPORT is not a regular file");
    GopReportFile report(*output);
    if (!report.Ok()) return Fail(reportIo, gop_notices::kReportUnwritable, report.Reason());
    GopReportBody body(report);
    const GopScanResult result = ScanGopFile(path, start, end, body, observer);
    // A failed or interrupted scan leaves an earlier report as it was.
    if (result.end != GopScanEnd::Completed) return Finish(io, result);
    if (auto refused = RefuseNonMpeg(io, path, result)) return *refused;
    WriteGopSummary(result.state, path, report);
    if (!report.Commit()) return Fail(reportIo, gop_notices::kReportUnwritable, report.Reason());
    return kExitOk;
}

int RunGop(const GopArgs& args, const CLI::App& command) {
    if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
    if (args.files.empty()) return MissingOperands(command);
    const JsonMode mode = args.json.Mode();
    if (mode != JsonMode::Text && command.count("-o"))
        return UsageError("gop", "-o and --json exclude each other");
    if (command.count("-o") && args.output.empty())
        return UsageError("gop", "-o needs a file name");
    if (command.count("-o") && args.files.size() > 1)
        return UsageError("gop", "-o writes the report of one FILE");
    // A percentage given: pulled to its bounds and rounded, as the range window stores it.
    const auto percent = [&](const char* name, const std::string& text, double low, double high,
                             double& value) -> std::optional<int> {
        if (!command.count(name)) return std::nullopt;
        const auto taken = Percent(text, low, high);
        if (!taken)
            return UsageError("gop",
                              std::string(name) + " takes a number of percent, not '" + text + "'");
        value = *taken;
        return std::nullopt;
    };
    double start = 0;
    double end = 100;
    if (auto refused = percent("--start", args.start, 0, 99, start)) return *refused;
    if (auto refused = percent("--end", args.end, 1, 100, end)) return *refused;
    const std::optional<std::string> output =
        command.count("-o") ? std::optional<std::string>(args.output) : std::nullopt;

    CatchInterruptions();
    RecordPrinter printer(mode, args.files.size());
    int status = kExitOk;
    for (std::size_t k = 0; k < args.files.size(); ++k) {
        if (k > 0 && mode == JsonMode::Text) std::fputc('\n', stdout);
        status = Worst(status, GopOfFile(args.files[k], start, end, output, mode, printer));
        // An interrupted scan ends the command.
        if (InterruptingSignal() != 0) break;
    }
    return status;
}

}  // namespace

Subcommand GopCommand() {
    return {"gop", "gop [OPTIONS] FILE...", "the GOP analysis report of a range of each file",
            kGopUsage, [](CLI::App& command) -> std::function<int()> {
                auto args = std::make_shared<GopArgs>();
                command.add_option("--start", args->start);
                command.add_option("--end", args->end);
                command.add_option("-o", args->output);
                args->json.AddTo(command);
                command.add_option("FILE", args->files);
                return [args, &command] { return RunGop(*args, command); };
            }};
}

}  // namespace tolvane::cli
