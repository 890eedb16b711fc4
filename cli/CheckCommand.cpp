// tolvane-cli check FILE... [--vbv]: the Video-CD check list over the values the main window shows
// right after opening each file, and on request the video buffer model's verdict.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "Records.h"
#include "TrackOperand.h"
#include "analysis/OpenFile.h"
#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"
#include "bitrate/notices/BitrateNotices.h"
#include "common/Translate.h"
#include "editing/notices/CheckListReport.h"

namespace tolvane::cli {
namespace {

// Judges each file named on the command line against the Video-CD check list. CheckFile opens a
// file, or a track of it, as the main window would and judges its header values with
// JudgeCheckList. It then either writes the formatted rows or hands a JSON record built by Record
// to the shared RecordPrinter. With --vbv it also reads every coded picture and adds the buffer
// model's verdict, which can turn a pass into a failure. The runner checks the files one after
// another, keeps the worst exit status, and in text mode ends output for several files with a pass
// or fail line per file.
constexpr const char* kCheckHelp =
    "Usage: tolvane-cli check [--vbv] [--json | --json-lines] FILE...\n"
    "\n"
    "Judge each FILE against the Video-CD check list, on the file's own header values\n"
    "(as the desktop program judges a file it has just opened): a stream at 25 frames/s\n"
    "against the PAL values (352x288, aspect ratio 0.9157), any other against the NTSC ones\n"
    "(352x240, 1.0950, 29.97 or 23.976 frames/s). Prints the twelve rows, each failed row\n"
    "followed by its explanation. For several files each file's rows follow a line naming it,\n"
    "and the output ends with one line a file: \"pass\" or \"fail\", a tab and the file. Exit\n"
    "status 0 when every row of every file passes, 1 otherwise.\n"
    "\n"
    "  --vbv         one more row: the video buffer model of every picture (see tolvane-cli\n"
    "                bitrate), with the first underflow or overflow explained\n"
    "  --json        print each file's judgement as a JSON object (an array of them for several\n"
    "                files): Passed, System (NTSC or PAL), and Rules with each row's Number\n"
    "                (from 1), Caption, Passed, Result and Explanation; with --vbv also Vbv\n"
    "                (Result: Passed, Failed or NotJudged, Row, Explanation)\n"
    "  --json-lines  the same records as JSON Lines, one a line\n";

// Builds the JSON judgement of one file. Rows are numbered from 1 in check-list order, and their
// texts are translated into the chosen language.
Json Record(const std::string& path, const CheckListResult& result) {
    Json record = NewRecord(path);
    record["Passed"] = result.allPassed;
    record["System"] = syntax::vcd::SystemName(result.system);
    Json rules = Json::array();
    int number = 0;
    for (const CheckRowResult& row : result.rows) {
        // Translated first, so the dots cut below are those of the chosen language; everything
        // from the first such dots on is dropped.
        std::string caption = Tr(row.caption);
        // The caption ends in " ・・・ " (" ... ") before the result.
        for (const char* dots : {" ・・・", " ..."})
            if (const auto at = caption.find(dots); at != std::string::npos) caption.resize(at);
        rules.push_back({{"Number", ++number},
                         {"Name", row.name},
                         {"Caption", caption},
                         {"Passed", row.passed},
                         {"Result", Tr(row.passed ? kCheckPassed : kCheckFailed)},
                         {"Explanation", Tr(row.explanation)}});
    }
    record["Rules"] = std::move(rules);
    return record;
}

// One file judged: its rows (or record) printed, its exit status given.
int CheckFile(const std::string& path, int trackNumber, JsonMode mode, bool named, bool vbv,
              RecordPrinter& printer) {
    OutcomeLines lines;
    // In the JSON modes, lines is passed as well, and AddOutcome later puts what was gathered
    // there into the record.
    const Output io{stdout, stderr, path, false, mode == JsonMode::Text ? nullptr : &lines};
    FileAnalysis a;
    TrackOperand track = OpenTrackOperand(io, path, trackNumber);
    std::optional<int> unopened = track.failed;
    // The file is opened only when the track operand gave no failure; either failure status ends
    // the file's judgement.
    if (!unopened) unopened = OpenForCli(io, path, a, {}, track.stream.get());
    if (auto code = unopened) {
        if (mode != JsonMode::Text) {
            Json record = NewRecord(path);
            // The track keys go in when a track was asked for or opened, so a failed track still
            // names its number.
            if (track.stream || trackNumber > 0) AddTrackKeys(record, trackNumber);
            record["Passed"] = false;
            AddOutcome(record, *code, lines);
            printer.Print(record);
        }
        return *code;
    }
    const CheckListResult result =
        JudgeCheckList(FieldValuesFromRecord(a.info), CheckListFileValuesOf(a.info));
    bool passed = result.allPassed;
    std::string text = (named ? path + ":\n" : std::string()) + FormatCheckList(result);
    Json record = Record(path, result);
    if (track.stream) AddTrackKeys(record, trackNumber);
    if (vbv) {
        const PictureReadResult read =
            track.stream ? ReadCodedPictures(*track.stream) : ReadCodedPictureFile(path);
        if (read.end != PictureReadEnd::Completed) {
            // A read that stops early fails the whole file with the read error's status, although
            // its check-list rows were judged; the JSON record still carries those rows.
            const int failed = Fail(io, bitrate_notices::kReadFailed, read.reason);
            if (mode != JsonMode::Text) {
                AddOutcome(record, failed, lines);
                printer.Print(record);
            }
            return failed;
        }
        const auto verdict = bitrate_notices::JudgeVbv(read.stream, ModelVbv(read.stream));
        text += verdict.row + "\n";
        if (!verdict.explanation.empty()) text += "  " + verdict.explanation + "\n";
        // Only a Failed verdict changes the outcome; NotJudged leaves the check-list result
        // standing.
        const bool failed = verdict.result == bitrate_notices::VbvVerdict::Result::Failed;
        if (failed) passed = false;
        const bool judged = verdict.result != bitrate_notices::VbvVerdict::Result::NotJudged;
        record["Vbv"] = {{"Result", failed ? "Failed" : (judged ? "Passed" : "NotJudged")},
                         {"Row", verdict.row},
                         {"Explanation", verdict.explanation}};
        // Rewritten because the verdict may have failed a file whose rows all passed.
        record["Passed"] = passed;
    }
    const int status = passed ? kExitOk : kExitFailed;
    if (mode == JsonMode::Text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushed so that this file's rows are out before anything written to stderr later.
        std::fflush(stdout);
    } else {
        AddOutcome(record, status, lines);
        printer.Print(record);
    }
    return status;
}

}  // namespace

Subcommand CheckCommand() {
    return {
        "check", "check [--vbv] [--json] FILE...", "judge files against the Video-CD check list",
        std::string(kCheckHelp) + kTrackHelp, [](CLI::App& command) -> std::function<int()> {
            struct Args {
                JsonOptions json;
                std::vector<std::string> files;
                bool vbv = false;
                int track = 0;
            };
            auto args = std::make_shared<Args>();
            args->json.AddTo(command);
            command.add_flag("--vbv", args->vbv);
            AddTrackOption(command, args->track);
            command.add_option("FILE", args->files);
            return [args, &command] {
                if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
                if (args->files.empty()) return MissingOperands(command);
                const JsonMode mode = args->json.Mode();
                const bool many = args->files.size() > 1;
                // Given the number of files, the printer can print a single object for one file or
                // an array for several.
                RecordPrinter printer(mode, args->files.size());
                int status = kExitOk;
                std::vector<std::pair<int, std::string>> verdicts;
                for (std::size_t k = 0; k < args->files.size(); ++k) {
                    // A blank line separates each file's text from the previous one; in the JSON
                    // modes, separation is left to the printer.
                    if (k > 0 && mode == JsonMode::Text) std::fputc('\n', stdout);
                    const std::string& file = args->files[k];
                    const int code = CheckFile(file, args->track, mode, many, args->vbv, printer);
                    verdicts.emplace_back(code, file);
                    // Worst folds each file's status into the command's.
                    status = Worst(status, code);
                }
                // The list an archivist keeps: one line a file.
                if (many && mode == JsonMode::Text) {
                    std::fputc('\n', stdout);
                    // Any status other than success, including a file that could not be opened,
                    // lists the file as fail.
                    for (const auto& [code, file] : verdicts)
                        std::printf("%s\t%s\n", code == kExitOk ? "pass" : "fail", file.c_str());
                }
                return status;
            };
        }};
}

}  // namespace tolvane::cli
