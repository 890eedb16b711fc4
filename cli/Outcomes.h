// How the command line words the outcomes of the core operations: the program's own message text
// on stderr (optionally followed by ": " and a short technical reason), the notices of the message
// boxes on stdout, and the exit status.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/OpenFile.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"

namespace tolvane::cli {

// Exit statuses shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;   // the operation failed and changed nothing (or a rule failed, or
                                 // the batch logged an entry)
constexpr int kExitUsage = 2;    // an unknown option, a missing argument, a bad value
constexpr int kExitDamaged = 3;  // a write failed part-way and the old bytes could not be put back

// The lines an outcome gave, gathered for its JSON record.
struct OutcomeLines {
    std::vector<std::string> notices;   // what went to stdout
    std::vector<std::string> failures;  // what went to stderr, without the program and file
};

// Where the words go, and the file they are about.
struct Output {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // The file a failure line names: "tolvane-cli: FILE: MESSAGE: REASON" ("" for none).
    std::string file = {};
    bool quiet = false;  // -q: the notices on stdout are left out (failures never are)
    // When set, notices are gathered here instead of printed (stdout then holds JSON), and
    // failures are gathered as well as printed.
    OutcomeLines* gathered = nullptr;
};

// "tolvane-cli: FILE: MESSAGE" or "...: MESSAGE: REASON", one line on stderr (without the
// program and file when io.file is empty).
void PrintFailure(const Output& io, std::string_view message, std::string_view reason = {});
// A notice of a message box, one line on stdout (unless quiet or gathered).
void PrintNotice(const Output& io, std::string_view text);
// What the command prints as its result (the batch log, the new file's path), one line on stdout
// (or gathered); -q does not silence it.
void PrintResult(const Output& io, std::string_view text);
// PrintFailure, then the failure's exit status.
int Fail(const Output& io, std::string_view message, std::string_view reason = {});

// Ctrl-C, SIGTERM and SIGHUP from here on only record the signal, so a long operation can stop at
// its next stop point and leave nothing half-written; InterruptingSignal() is 0 until one came.
void CatchInterruptions();
int InterruptingSignal();

// An analysis that cannot be shown: its failure line and the exit status. Nothing for a shown
// file, after printing on stderr that the frame count could not be had, if so.
std::optional<int> ReportAnalysis(const Output& io, const FileAnalysis& analysis);

// The recovery file's notice on the command line, which points at the restore command where the
// window's points at its button.
std::string RecoveryWrittenNotice(std::string_view mpegPath);

// The rewrite: the recovery file's notice on stdout (its failure on stderr), then the rewrite's
// failure on stderr (with the system's reason) or "書換えが終了しました。" on stdout.
int ReportRewrite(const Output& io, const RewriteRequest& request, const RewriteOutcome& outcome);

// The restore: its failure on stderr, or "復元が終了しました。" on stdout.
int ReportRestore(const Output& io, const RestoreRequest& request, const RestoreOutcome& outcome);

// The padded copy: the new file's path on stdout, or the failure on stderr (nothing was written).
int ReportCopy(const Output& io, const PaddedCopyRequest& request,
               const PaddedCopyOutcome& outcome);

// The keys of a JSON record that tell what a rewrite or copy did to the stream's sequence
// headers: SequenceHeadersRewritten (the first and its repeats; 0 when nothing was written) and
// SequenceHeadersLeft (those left as they were).
void AddSequenceHeaderCounts(nlohmann::ordered_json& record, const SequenceHeaderCounts& counts,
                             bool written);

// The batch: its log entries on stdout, one a line; 1 when there is any, 3 when a file was left
// changed part-way.
int ReportBatch(const Output& io, const std::vector<BatchFileOutcome>& outcomes);

}  // namespace tolvane::cli
