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
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Decoded.h"
#include "JsonSpool.h"
#include "Records.h"
#include "TrackOperand.h"
#include "analysis/notices/OpenNotices.h"
#include "common/Files.h"
#include "common/Numbers.h"
#include "common/Translate.h"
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
    "               under a temporary name beside REPORT (whose folder must exist), put in\n"
    "               place at the end (one FILE)\n"
    "  --json       print the scan as one JSON document: sequence headers, GOPs with their time\n"
    "               codes, flags and pictures, and the summary (an array of them for several\n"
    "               files); positions count from 1. Printed at the end of each file's scan, its\n"
    "               long parts kept meanwhile in an unnamed file in $TMPDIR (or /tmp)\n"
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
        std::fprintf(stderr, "\r%s%s%%", Tr("解析中..."), Format0_00(fraction * 100).c_str());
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
    // With `compact`, the arrays are written in one line each (a JSON Lines record).
    explicit JsonScan(bool compact)
        : compact_(compact),
          spools_{&sequenceText_, &displayText_, &leadingText_, &gopText_},
          sequenceHeaders_{sequenceText_, 1, compact},
          displayExtensions_{displayText_, 1, compact},
          leadingPictures_{leadingText_, 1, compact},
          gops_{gopText_, 1, compact} {}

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
        Json header = {{"Position", e.position},
                       {"VideoStreamType", e.mpeg2 ? "MPEG-2" : "MPEG-1"},
                       {"FrameWidth", h.horizontalSize},
                       {"FrameHeight", h.verticalSize},
                       {"AspectRatioCode", h.aspectRatioCode},
                       {"AspectRatio", GopAspectRatioText(e.aspectIndex)},
                       {"FrameRateCode", h.frameRateCode},
                       {"FrameRate", GopFrameRateText(h.frameRateCode)},
                       {"VideoBitRate", h.BitRate()},
                       {"VbvBufferSize", h.VbvBufferSize()}};
        AddFrameRate(header, h.frameRateCode);
        sequenceHeaders_.Add(header);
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
                         {"Elapsed", nullptr},       {"ElapsedNotGivenBecause", nullptr}};
        // A time code is turned into elapsed time only at a known rate and without drop frames.
        if (!frame.converted)
            timeCode["ElapsedNotGivenBecause"] =
                g.dropFrame ? "drop-frame time code" : "no frame rate known";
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
        return WriteJsonDocument(out, document, spools_, compact_, /*lineEnd=*/false);
    }

  private:
    bool compact_;
    TextSpool sequenceText_, displayText_, leadingText_, gopText_;
    const std::array<TextSpool*, 4> spools_;
    // The arrays are members of the document (depth 1); a GOP's pictures lie two levels deeper.
    JsonArrayWriter sequenceHeaders_;
    JsonArrayWriter displayExtensions_;
    JsonArrayWriter leadingPictures_;  // pictures met before the first GOP header
    JsonArrayWriter gops_;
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
    int track = 0;
};

// The scan of one file in the form asked for; its exit status.
// The text report of `path` written to `output` under a temporary name and put in place at the
// end; an earlier report stays as it was when the scan fails or is interrupted.
int GopReportToFile(const Output& io, const std::string& path, const std::string& output,
                    const std::function<GopScanResult(GopScanListener&)>& scanGops,
                    const std::function<std::optional<int>(const GopScanResult&)>& refuseNonMpeg) {
    // The stream as the kernel finds it: the report must not replace it through any link or path.
    const Output reportIo{stdout, stderr, output};
    const OpenedFile source = OpenRegularFile(path, O_RDONLY);
    if (!source.Ok()) return Fail(io, gop_notices::kBadFileName, source.Reason());
    GopReportFile report(output, IdentityOf(source.info));
    switch (report.Failure()) {
        case NewFileFailure::None:
            break;
        case NewFileFailure::TargetIsSource:
            return Fail(reportIo, gop_notices::kBadFileName, "REPORT is FILE itself");
        case NewFileFailure::TargetNotRegular:
            return Fail(reportIo, gop_notices::kBadFileName, "REPORT is not a regular file");
        case NewFileFailure::LinkRefused:
            return Fail(reportIo, gop_notices::kBadFileName, report.Reason());
        case NewFileFailure::System:
            return Fail(reportIo, gop_notices::kReportUnwritable, report.Reason());
    }
    GopReportBody body(report);
    const GopScanResult result = scanGops(body);
    // A failed or interrupted scan leaves an earlier report as it was.
    if (result.end != GopScanEnd::Completed) return Finish(io, result);
    if (auto refused = refuseNonMpeg(result)) return *refused;
    WriteGopSummary(result.state, path, report);
    if (!report.Commit()) return Fail(reportIo, gop_notices::kReportUnwritable, report.Reason());
    return kExitOk;
}

int GopOfFile(const std::string& given, int trackNumber, double start, double end,
              const std::optional<std::string>& output, JsonMode mode, RecordPrinter& printer) {
    OutcomeLines lines;
    const Output io{stdout, stderr, given, false, mode == JsonMode::Text ? nullptr : &lines};
    // Made absolute for the report's file name as the kernel resolves it: "lnk/../g.mpg" is the
    // file beside the folder the link leads to.
    const std::string path = AbsolutePath(given).string();
    CliObserver observer;
    // A .DAT file or a disc image's track is read in place.
    TrackOperand track = OpenTrackOperand(io, given, trackNumber);
    const auto scanGops = [&](GopScanListener& listener) {
        return track.stream ? ScanGopTrack(*track.stream, start, end, listener, observer)
                            : ScanGopFile(path, start, end, listener, observer);
    };
    const auto refuseNonMpeg = [&](const GopScanResult& result) -> std::optional<int> {
        if (!track.stream) return RefuseNonMpeg(io, path, result);
        if (result.end != GopScanEnd::Completed || !MetNothing(result.state) ||
            track.stream->Size() > 0)
            return std::nullopt;
        return Fail(io, messages::kBadMpegFile, "no MPEG pack in the track");
    };
    if (track.failed && mode == JsonMode::Text) return *track.failed;

    if (mode != JsonMode::Text) {
        JsonScan scan(mode == JsonMode::Lines);
        Json document = NewRecord(given);
        if (track.stream || trackNumber > 0) AddTrackKeys(document, trackNumber);
        GopScanResult result;
        int status = kExitOk;
        if (!track.failed) result = scanGops(scan);
        if (track.failed) {
            status = *track.failed;
        } else if (result.end == GopScanEnd::Unreadable) {
            status = Finish(io, result);
        } else if (auto refused = refuseNonMpeg(result)) {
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
                                 {"SequenceHeaders", scan.SequenceHeaders()},
                                 {"DisplayExtensions", scan.DisplayExtensions()},
                                 {"LeadingPictures", scan.LeadingPictures()},
                                 {"Gops", scan.Gops()},
                                 {"Summary", Summary(result.state)}});
            status = Finish(io, result);
        }
        AddOutcome(document, status, lines);
        const bool scanned = document.contains("Gops");
        const bool printed = printer.PrintWritten([&](std::FILE* out, bool compact) {
            if (scanned) return scan.WriteDocument(out, document);
            const std::string text =
                document.dump(compact ? -1 : 2, ' ', false, Json::error_handler_t::replace);
            return std::fwrite(text.data(), 1, text.size(), out) == text.size();
        });
        if (!printed) return Fail(io, gop_notices::kReportUnwritable, std::strerror(errno));
        return status;
    }

    if (!output) {
        StdoutReport out;
        GopReportBody body(out);
        const GopScanResult result = scanGops(body);
        if (result.end == GopScanEnd::Unreadable) return Finish(io, result);
        if (auto refused = refuseNonMpeg(result)) return *refused;
        WriteGopSummary(result.state, path, out);
        std::fflush(stdout);
        return Finish(io, result);
    }

    return GopReportToFile(io, path, *output, scanGops, refuseNonMpeg);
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
        status =
            Worst(status, GopOfFile(args.files[k], args.track, start, end, output, mode, printer));
        // An interrupted scan ends the command.
        if (InterruptingSignal() != 0) break;
    }
    return status;
}

}  // namespace

Subcommand GopCommand() {
    return {"gop", "gop [OPTIONS] FILE...", "the GOP analysis report of a range of each file",
            std::string(kGopUsage) + kTrackHelp, [](CLI::App& command) -> std::function<int()> {
                auto args = std::make_shared<GopArgs>();
                command.add_option("--start", args->start);
                command.add_option("--end", args->end);
                command.add_option("-o", args->output);
                AddTrackOption(command, args->track);
                args->json.AddTo(command);
                command.add_option("FILE", args->files);
                return [args, &command] { return RunGop(*args, command); };
            }};
}

}  // namespace tolvane::cli
