// tolvane-cli bitrate FILE... [--interval second|gop|picture] [--json|--csv] [--png OUT]: the
// bit rates of every picture, GOP or second and the video buffer model of each file, and the
// graph of the bit-rate window as a PNG image.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Records.h"
#include "TrackOperand.h"
#include "bitrate/CodedPictures.h"
#include "bitrate/RateIntervals.h"
#include "bitrate/RateTable.h"
#include "bitrate/VbvModel.h"
#include "bitrate/notices/BitrateNotices.h"
#include "common/FileIo.h"
#include "common/Files.h"
#include "common/NewFile.h"
#include "common/Numbers.h"
#include "common/Translate.h"

#ifdef TOLVANE_CLI_PNG
#include <QApplication>
#include <cstdlib>

#include "bitrate/ui/BitrateChart.h"
#include "ui/Fonts.h"
#endif

namespace tolvane::cli {
namespace {

using Json = nlohmann::ordered_json;

// The long help of the subcommand; BitrateCommand appends kTrackHelp to it, so the track option's
// help follows this text.
constexpr const char* kBitrateUsage =
    "Usage: tolvane-cli bitrate FILE... [--interval second|gop|picture] [--json|--csv]\n"
    "                           [--png OUT]\n"
    "\n"
    "The bit rate of each FILE's video over time and the video buffer (VBV) model of the\n"
    "constant-bit-rate MPEG-1 decoder: every picture's coded size (with the sequence and GOP\n"
    "headers before it) at its decode time; the rate per interval, the average, the lowest and\n"
    "highest interval, the highest one-second rate against the rate the sequence header\n"
    "states; the buffer's lowest and highest fullness and every underflow and overflow.\n"
    "\n"
    "  --interval KIND  second (default), gop or picture: the intervals listed and compared\n"
    "  --json           one JSON document (SchemaVersion 1) with every file\n"
    "  --csv            one line for each interval of each file, with a header line\n"
    "  --png OUT        also write the graph of the bit-rate window (rate per second with\n"
    "                   the average and the stated rate, picture sizes by type, the buffer's\n"
    "                   fullness with its size and the violations) as the PNG image OUT,\n"
    "                   1000x600 pixels; with one FILE only. Drawn offscreen: no display is\n"
    "                   needed\n"
    "\n"
    "The model fills the buffer at the stated rate from the first picture's vbv_delay (from\n"
    "empty until full when it is FFFF) and restarts at each sequence part of joined streams.\n"
    "Exit status: 0 when every file was read (and OUT written), 1 when one could not be (the\n"
    "others are still reported) or OUT could not be written, 2 for a usage error. Progress\n"
    "goes to stderr when it is a terminal.\n";

// Rounds a time to whole microseconds, so JSON times carry at most six decimals: 1.23456789 s
// becomes 1.234568.
double Micro(double seconds) { return std::round(seconds * 1e6) / 1e6; }
// Rounds to the nearest integer with llround, halves away from zero: 2.5 gives 3 and -2.5 gives
// -3.
std::int64_t Whole(double value) { return static_cast<std::int64_t>(std::llround(value)); }
// Every fullness and violation figure from the model, which the model keeps in bits, goes through
// this one conversion to bytes.
std::int64_t BytesOf(double bits) { return WholeBytesOf(bits); }

// These words are both printed and parsed: RunBitrate accepts --interval only when it equals one
// of them. Picture breaks out of the switch to the final return, which also catches any value
// outside the listed cases.
const char* IntervalName(RateInterval interval) {
    switch (interval) {
        case RateInterval::Second:
            return "second";
        case RateInterval::Gop:
            return "gop";
        case RateInterval::Picture:
            break;
    }
    return "picture";
}

// The JSON "Vbv" key and the text report both take the part's state name from here; NoFrameRate
// and any unlisted value reach the final return.
const char* PartStateName(VbvPartState state) {
    switch (state) {
        case VbvPartState::Modelled:
            return "Modelled";
        case VbvPartState::NoSequenceHeader:
            return "NoSequenceHeader";
        case VbvPartState::VariableBitRate:
            return "VariableBitRate";
        case VbvPartState::NoBufferSize:
            return "NoBufferSize";
        case VbvPartState::NoFrameRate:
            break;
    }
    return "NoFrameRate";
}

// Any kind other than Underflow is reported as Overflow, the same split PrintText makes when it
// counts underflows and overflows.
const char* KindName(VbvViolationKind kind) {
    return kind == VbvViolationKind::Underflow ? "Underflow" : "Overflow";
}

// One file's results, filled by RunBitrate in order: read first, then vbv, summary and spans, all
// from read.stream. The formatters index vbv.before, vbv.after and vbv.parts with the stream's
// picture and part indexes.
struct Analysed {
    std::string path;
    PictureReadResult read;
    VbvResult vbv;
    RateSummary summary;
    std::vector<RateSpan> spans;
};

// The progress line on stderr (when it is a terminal) and the interruption by a signal.
class CliProgress : public ProgressObserver {
  public:
    // Writes the percentage after a carriage return, so each call overwrites the same line, e.g.
    // done 512 of total 2048 prints 25 percent. The return value lets the read go on only while
    // InterruptingSignal reports no caught signal.
    bool Progressed(std::uint64_t done, std::uint64_t total) override {
        // The total > 0 test keeps the division from running with a zero total; such calls print
        // nothing.
        if (show_ && total > 0) {
            std::fprintf(
                stderr, "\r%s%s%%", Tr("解析中..."),
                Format0_00(static_cast<double>(done) * 100 / static_cast<double>(total)).c_str());
            shown_ = true;
        }
        return InterruptingSignal() == 0;
    }
    // Ends the progress line only if one was printed, so the report that follows starts on a line
    // of its own.
    ~CliProgress() override {
        if (shown_) std::fputc('\n', stderr);
    }

  private:
    // Decided once, when the observer is made: no progress is printed when stderr is redirected.
    bool show_ = ::isatty(STDERR_FILENO) == 1;
    bool shown_ = false;
};

// Counts pictures by coding type into slots 1 to 4, printed as I, P, B and D; a type above 4 is
// counted in slot 0, which no output shows.
std::array<int, 5> TypeCounts(const CodedPictures& stream) {
    std::array<int, 5> counts{};
    for (const CodedPicture& p : stream.pictures) ++counts[p.codingType <= 4 ? p.codingType : 0];
    return counts;
}

// Fields shared by every interval kind, then, for the picture interval, that picture's own fields,
// taking firstPicture as the picture's index. A NaN fullness before the picture leaves out both
// VbvBefore and VbvAfter.
Json SpanJson(const Analysed& a, const RateSpan& span, RateInterval interval) {
    Json j = {{"Start", Micro(span.start)},
              {"Duration", Micro(span.duration)},
              {"FirstPicture", span.firstPicture},
              {"Pictures", span.pictures},
              {"Bits", span.bits},
              {"BitRate", Whole(span.Rate())}};
    if (interval == RateInterval::Picture) {
        const auto i = static_cast<std::size_t>(span.firstPicture);
        const CodedPicture& p = a.read.stream.pictures[i];
        j["Type"] = std::string(1, CodingTypeLetter(p.codingType));
        j["Position"] = p.position;
        j["Size"] = p.size;
        j["HeaderBytes"] = p.headerBytes;
        j["DisplayTime"] = Micro(a.read.stream.DisplayTime(i));
        if (!std::isnan(a.vbv.before[i])) {
            j["VbvBefore"] = BytesOf(a.vbv.before[i]);
            j["VbvAfter"] = BytesOf(a.vbv.after[i]);
        }
    }
    return j;
}

// Parts and model parts are read with the same index k, so this relies on the model having one
// entry for each sequence part of the stream. A part without a sequence header reports 0 for
// BitRate and VbvBufferSize.
Json FileJson(const Analysed& a, RateInterval interval) {
    const CodedPictures& s = a.read.stream;
    const auto counts = TypeCounts(s);
    Json parts = Json::array();
    for (std::size_t k = 0; k < s.parts.size(); ++k) {
        const SequencePart& part = s.parts[k];
        const VbvPart& model = a.vbv.parts[k];
        Json j = {{"Position", part.position},
                  {"FirstPicture", part.firstPicture},
                  {"Pictures", part.pictures},
                  {"StartTime", Micro(part.startTime)},
                  {"FrameRate", part.frameRate},
                  {"BitRate", part.hasHeader ? part.header.BitRate() : 0},
                  {"VbvBufferSize", part.hasHeader ? part.header.VbvBufferSize() : 0},
                  {"Vbv", PartStateName(model.state)}};
        // The variable-rate flag and the first decode time exist only for modelled parts; other
        // parts carry just their state name.
        if (model.state == VbvPartState::Modelled) {
            j["VbvVariableRate"] = model.variableRate;
            j["FirstDecode"] = Micro(model.firstDecode);
        }
        parts.push_back(j);
    }
    Json violations = Json::array();
    for (const VbvViolation& v : a.vbv.violations)
        violations.push_back({{"Kind", KindName(v.kind)},
                              {"Picture", v.picture},
                              {"Time", Micro(v.time)},
                              {"Bytes", BytesOf(v.bits)}});
    Json vbv = {{"Modelled", a.vbv.Modelled()}, {"Passed", a.vbv.Passed()}};
    // Lowest and highest fullness are written only when the model names a picture for them.
    if (a.vbv.lowestPicture) {
        vbv["LowestFullness"] = BytesOf(a.vbv.lowest);
        vbv["LowestPicture"] = *a.vbv.lowestPicture;
    }
    if (a.vbv.highestPicture) {
        vbv["HighestFullness"] = BytesOf(a.vbv.highest);
        vbv["HighestPicture"] = *a.vbv.highestPicture;
    }
    vbv["Violations"] = violations;
    Json j = {
        {"File", a.path},
        {"Interval", IntervalName(interval)},
        {"Pictures", s.pictures.size()},
        {"PictureTypes", {{"I", counts[1]}, {"P", counts[2]}, {"B", counts[3]}, {"D", counts[4]}}},
        {"PlayTime", Micro(s.Duration())},
        {"Bits", a.summary.bits},
        {"StatedBitRate", a.summary.statedRate},
        {"AverageBitRate", Whole(a.summary.average)}};
    // Lowest and highest interval are written together, under the test of lowest alone.
    if (a.summary.lowest) {
        j["LowestBitRate"] = {{"Start", Micro(a.summary.lowest->start)},
                              {"BitRate", Whole(a.summary.lowest->Rate())}};
        j["HighestBitRate"] = {{"Start", Micro(a.summary.highest->start)},
                               {"BitRate", Whole(a.summary.highest->Rate())}};
    }
    if (a.summary.peakSecond)
        j["PeakSecond"] = {{"Start", Micro(a.summary.peakSecond->start)},
                           {"BitRate", Whole(a.summary.peakSecond->Rate())},
                           {"AboveStated", a.summary.PeakAboveStated()}};
    j["Parts"] = parts;
    j["Vbv"] = vbv;
    // Intervals come last in each file's object, after the summary, parts and model.
    Json spans = Json::array();
    for (const RateSpan& span : a.spans) spans.push_back(SpanJson(a, span, interval));
    j["Intervals"] = spans;
    return j;
}

// The CSV header is printed once by RunBitrate before the first file, so the lines of every file
// share it and start with the file's path.
void PrintCsv(const Analysed& a, RateInterval interval) {
    for (const RateSpan& span : a.spans)
        std::printf("%s\n", RateCsvLine(a.path, a.read.stream, a.vbv, span, interval).c_str());
}

// The human-readable report: counts, rates, each part's model state, the fullness extremes, the
// violations and then a table with one row per interval.
void PrintText(const Analysed& a, RateInterval interval) {
    const CodedPictures& s = a.read.stream;
    const auto counts = TypeCounts(s);
    const char* per = IntervalName(interval);
    std::printf("File: %s\n", a.path.c_str());
    std::printf("Pictures: %zu (I %d, P %d, B %d, D %d) in %zu sequence part%s\n",
                s.pictures.size(), counts[1], counts[2], counts[3], counts[4], s.parts.size(),
                s.parts.size() == 1 ? "" : "s");
    std::printf("Play time: %s s\n", FormatFixed(s.Duration(), 3).c_str());
    std::printf("Stated bit rate: %lld bit/s\n", static_cast<long long>(a.summary.statedRate));
    std::printf("Average bit rate: %s bit/s\n", FormatInteger(a.summary.average).c_str());
    if (a.summary.lowest) {
        std::printf("Lowest (per %s): %s bit/s at %s s\n", per,
                    FormatInteger(a.summary.lowest->Rate()).c_str(),
                    FormatFixed(a.summary.lowest->start, 3).c_str());
        std::printf("Highest (per %s): %s bit/s at %s s\n", per,
                    FormatInteger(a.summary.highest->Rate()).c_str(),
                    FormatFixed(a.summary.highest->start, 3).c_str());
    }
    if (a.summary.peakSecond)
        std::printf("Highest one-second rate: %s bit/s at %s s (%s the stated rate)\n",
                    FormatInteger(a.summary.peakSecond->Rate()).c_str(),
                    FormatFixed(a.summary.peakSecond->start, 3).c_str(),
                    a.summary.PeakAboveStated() ? "above" : "within");
    for (std::size_t k = 0; k < s.parts.size(); ++k) {
        const VbvPart& model = a.vbv.parts[k];
        std::printf("VBV part %zu (picture %d, %d pictures): ", k + 1, s.parts[k].firstPicture,
                    s.parts[k].pictures);
        // A part left out of the model shows only why, and its buffer line is skipped.
        if (model.state != VbvPartState::Modelled) {
            std::printf("not modelled (%s)\n", PartStateName(model.state));
            continue;
        }
        // The buffer size is printed in whole bytes by integer division: 327680 bits gives 40960
        // bytes.
        std::printf("buffer %lld bytes at %s bit/s, first picture decoded at %s s%s\n",
                    static_cast<long long>(model.bufferBits / 8),
                    FormatInteger(model.bitRate).c_str(), FormatFixed(model.firstDecode, 4).c_str(),
                    model.variableRate
                        ? " (vbv_delay FFFF: read as variable rate, buffer filled first)"
                        : "");
    }
    if (a.vbv.lowestPicture)
        std::printf("VBV fullness: lowest %lld bytes (picture %d)\n",
                    static_cast<long long>(BytesOf(a.vbv.lowest)), *a.vbv.lowestPicture);
    if (a.vbv.highestPicture)
        std::printf("VBV fullness: highest %lld bytes (picture %d)\n",
                    static_cast<long long>(BytesOf(a.vbv.highest)), *a.vbv.highestPicture);
    // Passed can hold when nothing was modelled, so the line then says "not modelled" instead of
    // "passed".
    if (a.vbv.Passed()) {
        std::printf("VBV: %s\n", a.vbv.Modelled() ? "passed" : "not modelled");
    } else {
        // Underflows are counted; everything else in the list counts as an overflow, as in
        // KindName.
        std::size_t under = 0;
        for (const VbvViolation& v : a.vbv.violations)
            under += v.kind == VbvViolationKind::Underflow ? 1 : 0;
        std::printf("VBV: failed, %zu underflows, %zu overflows\n", under,
                    a.vbv.violations.size() - under);
        for (const VbvViolation& v : a.vbv.violations)
            std::printf("  %s at picture %d (%s s): %lld bytes %s\n",
                        v.kind == VbvViolationKind::Underflow ? "underflow" : "overflow", v.picture,
                        FormatFixed(v.time, 3).c_str(), static_cast<long long>(BytesOf(v.bits)),
                        v.kind == VbvViolationKind::Underflow ? "missing" : "over");
    }
    // The widths of this heading line match the row format below, so the columns line up.
    std::printf("\n%12s %9s %12s %10s\n", "start (s)", "pictures", "bits", "bit/s");
    for (const RateSpan& span : a.spans)
        std::printf("%12s %9d %12lld %10s\n", FormatFixed(span.start, 3).c_str(), span.pictures,
                    static_cast<long long>(span.bits), FormatInteger(span.Rate()).c_str());
}

// Filled by CLI11 during parsing through the bindings made in BitrateCommand; interval stays
// "second" when --interval is absent, and track stays 0 when the track option is absent.
struct BitrateArgs {
    std::vector<std::string> files;
    std::string interval = "second";
    bool json = false;
    bool csv = false;
    std::optional<std::string> png;
    int track = 0;
};

// The image file OUT, prepared before the analysis so that a refused name costs no reading; its
// failure line names OUT.
int RefusePng(const NewFile& file, const std::string& out) {
    // OUT is the name in any failure line printed here.
    const Output io{stdout, stderr, out};
    // The three name refusals report kBadFileName; None and System fall through to kExportFailed
    // with the file's reason.
    switch (file.Failure()) {
        case NewFileFailure::None:
            break;
        case NewFileFailure::TargetIsSource:
            return Fail(io, bitrate_notices::kBadFileName, "OUT is FILE itself");
        case NewFileFailure::TargetNotRegular:
            return Fail(io, bitrate_notices::kBadFileName, "OUT is not a regular file");
        case NewFileFailure::LinkRefused:
            return Fail(io, bitrate_notices::kBadFileName, file.Reason());
        case NewFileFailure::System:
            break;
    }
    return Fail(io, bitrate_notices::kExportFailed, file.Reason());
}

#ifdef TOLVANE_CLI_PNG
// Draws the graph of `a` offscreen and writes it into `file`, put in place as OUT.
int WritePng(const Analysed& a, NewFile& file, const std::string& out) {
    // Widgets need an application; it draws offscreen unless the user chose a platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication needs its argc and argv to stay valid for its whole life.
    static int argc = 1;
    static char name[] = "tolvane-cli";
    static char* argv[] = {name, nullptr};
    // The application lives only for this call; --png allows one FILE, so at most one is made.
    QApplication application(argc, argv);
    RegisterFontSubstitutions();
    UseProgramFont();
    // An empty result means no image was drawn and nothing is written.
    const QByteArray bytes = RenderBitratePng(a.read.stream, a.vbv);
    const Output io{stdout, stderr, out};
    if (bytes.isEmpty()) return Fail(io, bitrate_notices::kExportFailed, "the image was not made");
    // Writes the whole image at offset 0 of the prepared file; only Commit then puts it in place
    // as OUT.
    if (!file.Io().WriteAt(file.fd(),
                           {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())},
                           0))
        return Fail(io, bitrate_notices::kExportFailed, std::strerror(errno));
    if (!file.Commit()) return Fail(io, bitrate_notices::kExportFailed, file.Reason());
    return kExitOk;
}
#endif

// Every usage check and the preparation of OUT come before any file is read, so a bad command line
// or a refused OUT costs no analysis.
int RunBitrate(const BitrateArgs& args, const CLI::App& command) {
    if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
    if (args.files.empty()) return MissingOperands(command);
    if (args.json && args.csv) return UsageError("bitrate", "--json and --csv exclude each other");
    std::optional<RateInterval> interval;
    // An unmatched word leaves interval empty, e.g. "--interval frame" ends in a usage error
    // naming 'frame'.
    for (RateInterval k : {RateInterval::Second, RateInterval::Gop, RateInterval::Picture})
        if (args.interval == IntervalName(k)) interval = k;
    if (!interval)
        return UsageError("bitrate",
                          "--interval is second, gop or picture, not '" + args.interval + "'");
    std::optional<NewFile> png;
    if (args.png) {
#ifndef TOLVANE_CLI_PNG
        return UsageError("bitrate", "--png is not available: built without the desktop program");
#endif
        // --png is refused with more than one FILE, since the image shows one file.
        if (args.files.size() != 1) return UsageError("bitrate", "--png takes one FILE only");
        // OUT is prepared with FILE's identity, which lets NewFile refuse an OUT that is FILE
        // itself.
        png.emplace(*args.png, SystemFileIo(), IdentityOf(args.files[0]));
        if (!png->Ok()) return RefusePng(*png, *args.png);
    }

    // Signals are caught before the first read, so CliProgress can see them and stop it.
    CatchInterruptions();
    int status = kExitOk;
    Json files = Json::array();
    // The CSV header is printed even if every file then fails.
    if (args.csv) {
        std::printf("%s\n", RateCsvHeader(*interval).c_str());
    }
    // A file that cannot be opened or read sets status and the loop moves to the next one; only an
    // interruption ends the loop early.
    for (std::size_t n = 0; n < args.files.size(); ++n) {
        Analysed a;
        a.path = args.files[n];
        {
            // A .DAT file or a disc image's track is read in place.
            const TrackOperand track =
                OpenTrackOperand(Output{stdout, stderr, a.path}, a.path, args.track);
            // The track's failure is merged into status through Worst and this file is skipped.
            if (track.failed) {
                status = Worst(status, *track.failed);
                continue;
            }
            // The progress and the track live inside this block, so the progress line is ended
            // before any result is printed.
            CliProgress progress;
            // A disc image's track is read from offset 0 of its stream; any other operand is read
            // by path.
            a.read = track.stream ? ReadCodedPictures(*track.stream, 0, &progress)
                                  : ReadCodedPictureFile(a.path, &progress);
        }
        switch (a.read.end) {
            case PictureReadEnd::Completed:
                break;
            case PictureReadEnd::Unreadable:
                // An unreadable file and a failed read print different notices, but both give exit
                // status 1.
                PrintFailure({}, bitrate_notices::kBadFileName, a.path + ": " + a.read.reason);
                status = kExitFailed;
                continue;
            case PictureReadEnd::ReadFailed:
                PrintFailure({}, bitrate_notices::kReadFailed, a.path + ": " + a.read.reason);
                status = kExitFailed;
                continue;
            // The exit status is 128 plus the signal number, e.g. SIGINT (2) gives 130; JSON
            // gathered so far is not printed.
            case PictureReadEnd::Stopped:
                std::fputs("tolvane-cli bitrate: interrupted\n", stderr);
                return 128 + InterruptingSignal();
        }
        // The model, summary and spans come from the same stream; summary and spans use the chosen
        // interval.
        a.vbv = ModelVbv(a.read.stream);
        a.summary = SummariseRates(a.read.stream, *interval);
        a.spans = RateSpans(a.read.stream, *interval);
        // JSON is gathered across files and printed once after the loop, so a failed file is
        // absent from it.
        if (args.json) {
            files.push_back(FileJson(a, *interval));
        } else if (args.csv) {
            PrintCsv(a, *interval);
        } else {
            // A blank line separates the text reports of successive files.
            if (n > 0) std::printf("\n");
            PrintText(a, *interval);
        }
#ifdef TOLVANE_CLI_PNG
        // With --png there is one FILE, and a failed read skips this line, so the image's result
        // becomes the exit status.
        if (png) status = WritePng(a, *png, *args.png);
#endif
    }
    if (args.json) {
        const Json document = {{"SchemaVersion", 1}, {"Files", files}};
        std::printf("%s\n", document.dump(2).c_str());
    }
    return status;
}

}  // namespace

// The binder registers the options on the command and returns the closure that runs the subcommand
// after parsing. The shared arguments keep the parsed values alive for that closure; the command
// is captured by reference and must outlive it.
Subcommand BitrateCommand() {
    return {"bitrate", "bitrate FILE... [OPTIONS]",
            "bit rates over time and the video buffer model",
            std::string(kBitrateUsage) + kTrackHelp, [](CLI::App& command) -> std::function<int()> {
                auto args = std::make_shared<BitrateArgs>();
                command.add_option("FILE", args->files);
                command.add_option("--interval", args->interval);
                command.add_flag("--json", args->json);
                command.add_flag("--csv", args->csv);
                command.add_option("--png", args->png);
                // The track option is added by the shared helper and sets args->track, which
                // OpenTrackOperand receives.
                AddTrackOption(command, args->track);
                return [args, &command] { return RunBitrate(*args, command); };
            }};
}

}  // namespace tolvane::cli
