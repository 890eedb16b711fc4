// write and pad: the main window's rewrite button, with and without the padding option.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "Records.h"
#include "TerminalProgress.h"
#include "Values.h"
#include "analysis/OpenFile.h"
#include "common/Progress.h"
#include "common/Translate.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"
#include "editing/notices/EditNotices.h"

namespace tolvane::cli {
namespace {

// Everything write and pad share: the arguments, the opened file and the fields it fills.
struct EditSession {
    // The parser writes these members during parsing, and the command body reads them later. Each
    // subcommand therefore keeps one session in a shared_ptr held by both closures.
    std::vector<std::string> files;
    ValueOptions values;
    bool noRecovery = false;
    OutcomeOptions outcome;
    // Filled by OpenForCli in StartEdit; its info and recoveryFilePath feed the rewrite and the
    // copy.
    FileAnalysis analysis;
    // Starts from the opened file's own values, then VALUES change it.
    FieldValues fields;
};

// Declares FILE and VALUES (and for write --no-recovery).
void Declare(CLI::App& command, EditSession& s, bool allowNoRecovery) {
    // FILE collects every positional word, so CheckOperands can tell a missing file from extra
    // ones.
    command.add_option("FILE", s.files);
    s.values.AddTo(command);
    if (allowNoRecovery) command.add_flag("--no-recovery", s.noRecovery);
    s.outcome.AddTo(command);
}

// The file's name on the command line, before it is opened.
std::optional<int> CheckOperands(const CLI::App& command, const EditSession& s) {
    // Leftovers are refused first, then more than one FILE, then none, each with its own usage
    // message.
    if (auto refused = RefuseLeftOvers(command, "one FILE")) return refused;
    if (s.files.size() > 1) return UsageError(command.get_name(), "only one FILE");
    if (s.files.empty()) return MissingOperands(command);
    return std::nullopt;
}

// Opens the file as the main window does, fills the fields from it and applies VALUES. An exit
// code when the command ends here.
std::optional<int> StartEdit(const Output& io, const CLI::App& command, EditSession& s,
                             const AnalyseOptions& analyse = {}) {
    // Opening comes before VALUES are applied, so a file that cannot be opened is reported even
    // when VALUES are also wrong.
    if (auto code = OpenForCli(io, s.files[0], s.analysis, analyse)) return code;
    // The fields start from the analysed record, so VALUES change the file's values rather than
    // blank ones.
    s.fields = FieldValuesFromRecord(s.analysis.info);
    // A bad VALUES text is a usage error naming the command, not a failure of the file.
    if (auto error = s.values.Apply(command, /*fileOpen=*/true, s.fields))
        return UsageError(command.get_name(), *error);
    return std::nullopt;
}

// The copy needs the header positions, not the frame count: no walk over the whole stream.
AnalyseOptions PadAnalysis() {
    AnalyseOptions options;
    options.countFrames = false;
    return options;
}

}  // namespace

Subcommand WriteCommand() {
    return {
        "write", "write FILE [VALUES]",
        "rewrite the stream's headers in place (with a recovery file)",
        std::string("Usage: tolvane-cli write [-q] [--json] FILE [VALUES] [--no-recovery]\n"
                    "Rewrite FILE's headers in place with its own values changed by VALUES.\n"
                    "The recovery file (FILE.TVN) is written first unless --no-recovery; when it\n"
                    "cannot be written, the stream is left as it was. It ends in a trailer that\n"
                    "names FILE (file name, size, a digest of the bytes around the headers), and\n"
                    "a FILE.TVN whose trailer names another stream is not replaced.\n"
                    "Every repeat of the first sequence header (the same eight bytes) gets the\n"
                    "new bytes too and is listed in the recovery file; a sequence header with\n"
                    "other bytes is left as it is. The notices and the --json record\n"
                    "(SequenceHeadersRewritten, SequenceHeadersLeft) say how many.\n\n") +
            kOutcomeHelp + "\n" + ValuesHelp(),
        [](CLI::App& command) -> std::function<int()> {
            // One session per command; the parse-time and run-time closures share it.
            auto s = std::make_shared<EditSession>();
            Declare(command, *s, true);
            return [s, &command] {
                if (auto code = CheckOperands(command, *s)) return *code;
                return ReportOutcome(s->outcome, s->files[0], [&](const Output& io, Json& record) {
                    if (auto code = StartEdit(io, command, *s)) return *code;
                    RewriteRequest request{s->files[0], s->analysis.recoveryFilePath, s->fields,
                                           !s->noRecovery, false};
                    // Unlike the window, the command does not rewrite without the recovery file
                    // it was asked for.
                    request.requireRecoveryFile = true;
                    // The path is put in the record before the rewrite, so a --json record names
                    // it whether or not the rewrite succeeds.
                    if (!s->noRecovery) record["RecoveryFilePath"] = request.recoveryPath;
                    const RewriteOutcome outcome = RewriteHeaderBytes(request, s->analysis.info);
                    // The counts go into the record before ReportRewrite, on success and failure
                    // alike; whether the rewrite succeeded is passed along with them.
                    AddSequenceHeaderCounts(record, outcome.sequenceHeaders,
                                            static_cast<bool>(outcome));
                    return ReportRewrite(io, request, outcome);
                });
            };
        }};
}

Subcommand PadCommand() {
    return {
        "pad", "pad FILE [VALUES]", "write a copy with an added audio padding pack",
        std::string("Usage: tolvane-cli pad [-q] [--json] FILE [VALUES]\n"
                    "Write a copy of FILE with an added audio padding pack (FILE_Tolv.MPG)\n"
                    "and the header values changed by VALUES; print the new file's path.\n"
                    "The copy is written under a temporary name and renamed at the end: a\n"
                    "failure or an interruption leaves no new file and an earlier\n"
                    "FILE_Tolv.MPG as it was. An output name that leads to FILE itself (a\n"
                    "link) is refused. A new copy takes FILE's permission bits. Progress goes\n"
                    "to stderr when it is a terminal. The copy's repeats of the first sequence\n"
                    "header get the new bytes too (--json: SequenceHeadersRewritten,\n"
                    "SequenceHeadersLeft).\n\n") +
            kOutcomeHelp + "\n" + ValuesHelp(),
        [](CLI::App& command) -> std::function<int()> {
            auto s = std::make_shared<EditSession>();
            Declare(command, *s, false);
            return [s, &command] {
                if (auto code = CheckOperands(command, *s)) return *code;
                const auto pad = [&](const Output& io, Json& record) {
                    if (auto code = StartEdit(io, command, *s, PadAnalysis())) return *code;
                    // A stream that already has an audio padding pack is refused before any output
                    // name is chosen or anything is written.
                    if (s->analysis.info.HasAudioPaddingPack) {
                        PrintFailure(io, messages::kCopyFailed,
                                     "the file already has an audio padding pack");
                        return kExitFailed;
                    }
                    // OutputPath is recorded before the copy, so a failed copy still names its
                    // target.
                    const std::string output = PaddedCopyPath(s->files[0]);
                    record["OutputPath"] = output;
                    // Ctrl-C or SIGTERM stops the copy after its current block (the progress
                    // answers no); its temporary file is removed and an earlier copy stays as
                    // it was.
                    CatchInterruptions();
                    // N_ only marks the label for translation; TerminalProgress's constructor
                    // translates it. Under -q nothing is drawn.
                    TerminalProgress progress(N_("書込み中..."), io.quiet);
                    const PaddedCopyRequest request{s->files[0], output,  s->analysis.info,
                                                    s->fields,   nullptr, &progress};
                    const PaddedCopyOutcome outcome = WritePaddedCopy(request);
                    AddSequenceHeaderCounts(record, outcome.sequenceHeaders,
                                            static_cast<bool>(outcome));
                    // A stop goes straight to stderr and skips ReportCopy, so the message appears
                    // even under -q or --json.
                    if (outcome.failure == PaddedCopyFailure::Stopped) {
                        std::fputs("tolvane-cli pad: interrupted, nothing written\n", stderr);
                        // 128 plus the signal number follows the shell's convention for a process
                        // ended by a signal: SIGINT, 2, gives 130.
                        return 128 + InterruptingSignal();
                    }
                    return ReportCopy(io, request, outcome);
                };
                return ReportOutcome(s->outcome, s->files[0], pad);
            };
        }};
}

}  // namespace tolvane::cli
