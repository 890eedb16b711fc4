// restore and batch: header edits that need no stream analysis.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "Records.h"
#include "TerminalProgress.h"
#include "Values.h"
#include "common/Translate.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane::cli {

// The restore row: its closure checks for exactly one FILE, puts back the saved header bytes and
// reports the outcome as text or JSON, as OutcomeOptions asks.
Subcommand RestoreCommand() {
    return {
        "restore", "restore FILE", "put back the header bytes saved in the recovery file",
        std::string("Usage: tolvane-cli restore [-q] [--json] FILE\n"
                    "Put back the header bytes saved in FILE's recovery file (FILE.TVN for\n"
                    "FILE.mpg; for FILE.dat the FILE.dat.TVN of a batch when it is that\n"
                    "file's). A FILE that does not hold the start codes the saved bytes belong\n"
                    "with (another file's recovery file, or a file replaced since) is left as\n"
                    "it was. A recovery file ends in a trailer that names its stream (file\n"
                    "name, size, a digest of the bytes around the headers); one that names\n"
                    "another stream is refused.\n\n") +
            kOutcomeHelp,
        [](CLI::App& command) -> std::function<int()> {
            struct Args {
                std::vector<std::string> files;
                OutcomeOptions outcome;
            };
            // Shared ownership keeps the parsed values alive for the closure, which runs after
            // this set-up function has returned.
            auto args = std::make_shared<Args>();
            command.add_option("FILE", args->files);
            args->outcome.AddTo(command);
            return [args, &command] {
                // Leftovers are refused before the count is checked, so an unknown option is named
                // instead of being reported as a wrong number of files.
                if (auto refused = RefuseLeftOvers(command, "exactly one FILE")) return *refused;
                // No FILE, or two or more, is a one-line usage error with exit status 2.
                if (args->files.size() != 1) return UsageError("restore", "needs exactly one FILE");
                const std::string& given = args->files.front();
                return ReportOutcome(args->outcome, given, [&](const Output& io, Json& record) {
                    // The recovery file lookup and the restore work on the absolute path, while
                    // `given` stays the name the outcome is reported under.
                    const std::string path = std::filesystem::absolute(given).string();
                    MpegInfo current;
                    const RestoreRequest request{path, RecoveryFileToRestore(path), false, nullptr};
                    // Set before the restore runs, so the JSON record names the recovery file
                    // whether the restore succeeds or fails.
                    record["RecoveryFilePath"] = request.recoveryPath;
                    return ReportRestore(io, request, RestoreHeaderBytes(request, current));
                });
            };
        }};
}

namespace {

// The batch's outcomes as one JSON object, its notices in its log; the batch's exit status.
int PrintBatchRecord(const std::vector<BatchFileOutcome>& outcomes) {
    // Passing `lines` in the Output collects ReportBatch's notices and failures, which become the
    // record's Log and Failures.
    OutcomeLines lines;
    const int status = ReportBatch(Output{stdout, stderr, "", false, &lines}, outcomes);
    Json record;
    record["SchemaVersion"] = kSchemaVersion;
    // Files starts as an empty array, so it is an array even when there are no outcomes.
    record["Files"] = Json::array();
    for (const BatchFileOutcome& o : outcomes) {
        // Rewritten is the rewrite result's conversion to bool, and FileChanged is true for a
        // Damaged stream as well as a Written one.
        record["Files"].push_back(
            {{"FilePath", o.path},
             {"Rewritten", static_cast<bool>(o.rewrite)},
             {"RecoveryFilePath", o.recoveryPath},
             {"RecoveryFileWritten", o.rewrite.recovery == RecoveryFileResult::Written},
             {"FileChanged", o.rewrite.stream == InPlaceResult::Written ||
                                 o.rewrite.stream == InPlaceResult::Damaged}});
        // The counts go on the entry just pushed, and they are told whether the rewrite succeeded.
        AddSequenceHeaderCounts(record["Files"].back(), o.rewrite.sequenceHeaders,
                                static_cast<bool>(o.rewrite));
    }
    record["Log"] = lines.notices;
    record["ExitStatus"] = status;
    record["Failures"] = lines.failures;
    // One record in Document mode, printed only after every file is done.
    RecordPrinter(JsonMode::Document, 1).Print(record);
    // The exit status is ReportBatch's; building the JSON does not change it.
    return status;
}

}  // namespace

// The batch row: its closure turns the flags into BatchOptions, rewrites every file with the
// start-up field values as changed by VALUES, and reports as text or JSON.
Subcommand BatchCommand() {
    return {
        "batch", "batch [OPTIONS] FILE...", "rewrite many files with the Video-CD values",
        std::string(
            "Usage: tolvane-cli batch [-q] [--json] [--no-recovery] [--write-vbv] "
            "[--write-frame-rate] "
            "[--write-mode] [VALUES] FILE...\n"
            "Rewrite every FILE with the Video-CD values (then VALUES), as the desktop program's\n"
            "batch rewrite does. A PAL stream (25 frames/s) gets the PAL frame size and aspect\n"
            "ratio (352x288, 0.9157) and keeps its rate; a stream of one system becomes the\n"
            "other only by --width, --height or --fps. By default each file keeps its own VBV\n"
            "buffer size, a Video-CD frame rate and a non-mono channel mode; --write-vbv,\n"
            "--write-frame-rate and --write-mode switch those off. A file whose recovery file\n"
            "cannot be written (or is another stream's) is left as it was, unless --no-recovery;\n"
            "a file named twice is rewritten once. Prints the error log, one entry a line; exit\n"
            "1 when it has entries. Progress goes to stderr when it is a terminal.\n\n"
            "  -q, --quiet   leave out the progress\n"
            "  --json        print one JSON object: Files (each with FilePath, Rewritten,\n"
            "                RecoveryFilePath, RecoveryFileWritten, FileChanged,\n"
            "                SequenceHeadersRewritten and SequenceHeadersLeft), Log and\n"
            "                ExitStatus\n\n") +
            ValuesHelp(),
        [](CLI::App& command) -> std::function<int()> {
            struct Args {
                std::vector<std::string> files;
                ValueOptions values;
                bool noRecovery = false, writeVbv = false, writeFrameRate = false,
                     writeMode = false;
                OutcomeOptions outcome;
            };
            auto a = std::make_shared<Args>();
            command.add_option("FILE", a->files);
            command.add_flag("--no-recovery", a->noRecovery);
            command.add_flag("--write-vbv", a->writeVbv);
            command.add_flag("--write-frame-rate", a->writeFrameRate);
            command.add_flag("--write-mode", a->writeMode);
            a->values.AddTo(command);
            a->outcome.AddTo(command);
            return [a, &command] {
                if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
                if (a->files.empty()) return UsageError("batch", "needs at least one FILE");
                // VALUES overwrite the start-up values; Apply returns an error text for a bad
                // value, which becomes a usage error before any file is touched.
                FieldValues fields = StartUpFieldValues();
                if (auto error = a->values.Apply(command, false, fields))
                    return UsageError("batch", *error);
                BatchOptions options;
                options.writeRecoveryFile = !a->noRecovery;
                // Each --write-* flag turns off the matching keep option, so without flags a file
                // keeps its VBV size, frame rate and audio mode.
                options.keepVbv = !a->writeVbv;
                options.keepFrameRate = !a->writeFrameRate;
                options.keepAudioMode = !a->writeMode;
                // This stays true even with --no-recovery; that flag changes only
                // writeRecoveryFile.
                options.requireRecoveryFile = true;
                // Only whether an option appeared matters here: --width alone gives a count of 1
                // and marks the frame size as set, even when its value equals the stream's.
                options.frameSizeSet = command.count("--width") + command.count("--height") > 0;
                options.frameRateSet = command.count("--fps") > 0;
                options.aspectRatioSet = command.count("--aspect") > 0;
                std::vector<std::string> files;
                for (const std::string& f : a->files)
                    files.push_back(std::filesystem::absolute(f).string());
                std::vector<BatchFileOutcome> outcomes;
                {
                    // The braces destroy the progress object when the batch ends, before anything
                    // is reported.
                    CatchInterruptions();
                    TerminalProgress progress(N_("一括書換え中..."), a->outcome.quiet,
                                              /*counted=*/true);
                    // The supplier returns the same field values for every file.
                    outcomes = RewriteBatch(
                        files, [&] { return fields; }, options, &progress);
                }
                // Stopped between two files: the files done are reported, the rest untouched.
                if (InterruptingSignal() != 0) {
                    // The files already done are still reported. Their status is kept only when it
                    // is kExitDamaged; otherwise it is 128 plus the signal number, for example 130
                    // for SIGINT.
                    const int status = ReportBatch(Output{}, outcomes);
                    std::fprintf(stderr, "tolvane-cli batch: interrupted after %zu of %zu files\n",
                                 outcomes.size(), files.size());
                    return status == kExitDamaged ? status : 128 + InterruptingSignal();
                }
                // Text mode reports directly, while --json goes through PrintBatchRecord, which
                // collects the lines into the record instead.
                if (!a->outcome.json) return ReportBatch(Output{}, outcomes);
                return PrintBatchRecord(outcomes);
            };
        }};
}

}  // namespace tolvane::cli
