// tolvane-cli gop FILE [--start PCT] [--end PCT] [-o REPORT | --json]: the GOP analysis of the
// menu command, after its dialog and its range window.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "JsonSpool.h"
#include "common/Files.h"
#include "common/Numbers.h"
#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "gop/GopTexts.h"
#include "gop/notices/GopNotices.h"

namespace tolvane::cli {
namespace {

constexpr const char* kGopUsage =
    "Usage: tolvane-cli gop FILE [--start PCT] [--end PCT] [-o REPORT | --json]\n"
    "\n"
    "The GOP analysis of the desktop program: every sequence header, GOP header (with its time\n"
    "code) and picture (with its coding type and temporal reference) of a percentage range of\n"
    "FILE, then a summary.\n"
    "\n"
    "  --start PCT  start of the range in percent of the file length (0-99, default 0)\n"
    "  --end PCT    end of the range (1-100, default 100); values outside are pulled to the\n"
    "               bounds and rounded half to even; an end at or below the start gives the\n"
    "               summary only\n"
    "  -o REPORT    write the report file as the desktop program writes it (Shift_JIS, CR LF),\n"
    "               under a temporary name beside REPORT (whose folder must exist), put in\n"
    "               place at the end\n"
    "  --json       print the scan as one JSON document: sequence headers, GOPs with their time\n"
    "               codes, flags and pictures, and the summary; printed at the end of the scan,\n"
    "               its long parts kept meanwhile in an unnamed file in $TMPDIR (or /tmp)\n"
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

// The scan as a JSON document, written as it goes: each array into a spool of its own (the
// document's keys come in an order that the scan does not meet them in), then the document put
// together (WriteDocument).
class JsonScan : public GopScanListener {
  public:
    JsonScan() : spools_{&sequenceText_, &displayText_, &leadingText_, &gopText_} {}

    void Picture(std::int64_t position, const syntax::PictureHeader& header,
                 std::int64_t size) override {
        const auto letter = syntax::PictureCodingTypeLetter(header.codingType);
        Json picture = {{"Position", position},
                        {"Type", letter ? std::string(1, *letter) : std::string("Reserved")},
                        {"CodingType", header.codingType},
                        {"TemporalReference", header.temporalReference},
                        {"Size", size}};
        (gopPictures_ ? *gopPictures_ : leadingPictures_).Add(picture);
    }
    void SequenceHeader(const GopSequenceHeaderEvent& e) override {
        const syntax::SequenceHeader& h = e.header;
        sequenceHeaders_.Add({{"Position", e.position},
                              {"VideoStreamType", e.mpeg2 ? "MPEG-2" : "MPEG-1"},
                              {"FrameWidth", h.horizontalSize},
                              {"FrameHeight", h.verticalSize},
                              {"AspectRatioCode", h.aspectRatioCode},
                              {"AspectRatio", GopAspectRatioText(e.aspectIndex)},
                              {"FrameRateCode", h.frameRateCode},
                              {"FrameRate", GopFrameRateText(h.frameRateCode)},
                              {"VideoBitRate", h.BitRate()},
                              {"VbvBufferSize", h.VbvBufferSize()}});
    }
    void DisplayExtension(const GopDisplayExtensionEvent& e) override {
        displayExtensions_.Add({{"Position", e.position},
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
                         {"Elapsed", nullptr}};
        if (frame.converted)
            timeCode["Elapsed"] =
                std::to_string(frame.hours) + ":" + std::to_string(frame.minutes) + ":" +
                std::to_string(frame.seconds) + ":" + std::to_string(frame.pictures);
        if (gopPictures_) gops_.CloseElement(*gopPictures_);
        gopPictures_.emplace(gops_.OpenElement({{"Position", e.position},
                                                {"Number", e.number},
                                                {"TimeCode", std::move(timeCode)},
                                                {"ClosedGop", g.closedGop},
                                                {"BrokenLink", g.brokenLink},
                                                {"Pictures", Json::array()}},
                                               "Pictures"));
    }

    // The values of the document's arrays, in the order they stand in it.
    Json SequenceHeaders() const { return SpoolPlaceholder(0); }
    Json DisplayExtensions() const { return SpoolPlaceholder(1); }
    Json LeadingPictures() const { return SpoolPlaceholder(2); }
    Json Gops() const { return SpoolPlaceholder(3); }

    // Ends the arrays and writes `document`, which holds the four values above, to `out`.
    bool WriteDocument(std::FILE* out, const Json& document) {
        if (gopPictures_) gops_.CloseElement(*gopPictures_);
        gopPictures_.reset();
        for (JsonArrayWriter* array :
             {&sequenceHeaders_, &displayExtensions_, &leadingPictures_, &gops_})
            array->Close();
        return WriteJsonDocument(out, document, spools_);
    }

  private:
    TextSpool sequenceText_, displayText_, leadingText_, gopText_;
    const std::array<TextSpool*, 4> spools_;
    // The arrays are members of the document (depth 1); a GOP's pictures lie two levels deeper.
    JsonArrayWriter sequenceHeaders_{sequenceText_, 1};
    JsonArrayWriter displayExtensions_{displayText_, 1};
    JsonArrayWriter leadingPictures_{leadingText_, 1};  // pictures met before the first GOP header
    JsonArrayWriter gops_{gopText_, 1};
    std::optional<JsonArrayWriter> gopPictures_;  // the pictures of the GOP met last
};

Json Summary(const GopScanState& state) {
    const syntax::SequenceHeader h = syntax::ReadSequenceHeader(state.sequence);
    Json summary = {
        {"VideoStreamType", state.StreamTypeText()},
        {"FrameWidth", h.horizontalSize},
        {"FrameHeight", h.verticalSize},
        {"AspectRatio", GopAspectRatioText(state.aspectTableOffset + h.aspectRatioCode)},
        {"FrameRate", GopFrameRateText(h.frameRateCode)},
        {"VideoBitRate", h.BitRate()},
        {"VbvBufferSize", h.VbvBufferSize()},
        {"DisplayWidth", nullptr},
        {"DisplayHeight", nullptr},
        {"Audio", nullptr},
        {"TimeCode", TimeCodeModeText(state.dropFrame)},
        {"GopHeaderCount", state.gopHeaderCount},
        {"SequenceHeaderCount", state.sequenceHeaderCount},
        {"MaxFrameCountInGop", state.maxPictureCount}};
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

// The exit status and message of a scan that did not complete.
int Finish(const GopScanResult& result) {
    switch (result.end) {
        case GopScanEnd::Completed:
            return kExitOk;
        case GopScanEnd::Unreadable:
            return Fail(gop_notices::kBadFileName, result.reason);
        case GopScanEnd::ReadFailed:
            return Fail(gop_notices::kReadFailed, result.reason);
        case GopScanEnd::Stopped:
            std::fputs("tolvane-cli gop: interrupted\n", stderr);
            return 128 + InterruptingSignal();
    }
    return kExitFailed;
}

// The command line as given (the percentages as texts, checked here).
struct GopArgs {
    std::vector<std::string> files;
    std::string start, end, output;
    bool json = false;
};

int RunGop(const GopArgs& args, const CLI::App& command) {
    if (auto refused = RefuseLeftOvers(command, "exactly one FILE")) return *refused;
    if (args.files.size() != 1) return MissingOperands(command);
    if (args.json && command.count("-o"))
        return UsageError("gop", "-o and --json exclude each other");
    if (command.count("-o") && args.output.empty())
        return UsageError("gop", "-o needs a file name");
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
    const bool json = args.json;
    // Made absolute for the report's file name as the kernel resolves it: "lnk/../g.mpg" is the
    // file beside the folder the link leads to.
    const std::string path = AbsolutePath(args.files[0]).string();

    CatchInterruptions();
    CliObserver observer;

    if (json) {
        JsonScan scan;
        const GopScanResult result = ScanGopFile(path, start, end, scan, observer);
        if (result.end == GopScanEnd::Unreadable) return Finish(result);
        const Json document = {{"FileName", path},
                               {"StartPercent", start},
                               {"EndPercent", end},
                               {"FirstPosition", result.range.first},
                               {"LastPosition", result.range.last},
                               {"End", EndText(result.end)},
                               {"SequenceHeaders", scan.SequenceHeaders()},
                               {"DisplayExtensions", scan.DisplayExtensions()},
                               {"LeadingPictures", scan.LeadingPictures()},
                               {"Gops", scan.Gops()},
                               {"Summary", Summary(result.state)}};
        if (!scan.WriteDocument(stdout, document) || std::fflush(stdout) != 0)
            return Fail(gop_notices::kReportUnwritable, std::strerror(errno));
        return Finish(result);
    }

    if (!output) {
        StdoutReport out;
        GopReportBody body(out);
        const GopScanResult result = ScanGopFile(path, start, end, body, observer);
        if (result.end == GopScanEnd::Unreadable) return Finish(result);
        WriteGopSummary(result.state, path, out);
        return Finish(result);
    }

    // The stream as the kernel finds it: the report must not replace it through any link or path.
    const OpenedFile source = OpenRegularFile(path, O_RDONLY);
    if (!source.Ok()) return Fail(gop_notices::kBadFileName, source.Reason());
    GopReportFile report(*output, IdentityOf(source.info));
    switch (report.Failure()) {
        case NewFileFailure::None:
            break;
        case NewFileFailure::TargetIsSource:
            return Fail(gop_notices::kBadFileName, "REPORT is FILE itself");
        case NewFileFailure::TargetNotRegular:
            return Fail(gop_notices::kBadFileName, "REPORT is not a regular file");
        case NewFileFailure::LinkRefused:
            return Fail(gop_notices::kBadFileName, report.Reason());
        case NewFileFailure::System:
            return Fail(gop_notices::kReportUnwritable, report.Reason());
    }
    GopReportBody body(report);
    const GopScanResult result = ScanGopFile(path, start, end, body, observer);
    // A failed or interrupted scan leaves an earlier report as it was.
    if (result.end != GopScanEnd::Completed) return Finish(result);
    WriteGopSummary(result.state, path, report);
    if (!report.Commit()) return Fail(gop_notices::kReportUnwritable, report.Reason());
    return kExitOk;
}

}  // namespace

Subcommand GopCommand() {
    return {"gop", "gop FILE [--start PCT] [--end PCT] [-o REPORT | --json]",
            "the GOP analysis report of a range of the file", kGopUsage,
            [](CLI::App& command) -> std::function<int()> {
                auto args = std::make_shared<GopArgs>();
                command.add_option("--start", args->start);
                command.add_option("--end", args->end);
                command.add_option("-o", args->output);
                command.add_flag("--json", args->json);
                command.add_option("FILE", args->files);
                return [args, &command] { return RunGop(*args, command); };
            }};
}

}  // namespace tolvane::cli
