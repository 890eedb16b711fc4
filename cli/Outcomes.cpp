/*
 * Words the outcomes of the core operations and picks their exit statuses. Every message passes
 * through Tr. Failures always go to io.err and are also gathered when io.gathered is set; notices
 * and results go either to io.out or into the gathered lines. The Report functions map the fields
 * of an outcome to a message, a reason and one of the kExit codes. A signal handler only records
 * the signal, which InterruptingSignal reads.
 */
#include "Outcomes.h"

#include <csignal>
#include <filesystem>

#include "analysis/notices/OpenNotices.h"
#include "common/Translate.h"
#include "editing/notices/EditNotices.h"

namespace tolvane::cli {
namespace {

void PrintLine(std::FILE* to, std::string_view text) {
    // Writes exactly the bytes of the view, which need not end in a NUL, then the line end.
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
}

// The technical remark behind a failure that left the file changed part-way.
std::string ChangedRemark(std::string_view recoveryPath, bool recoveryWritten) {
    if (!recoveryWritten) return "the file is changed and no recovery file was written";
    return "the file is changed; restore it from its recovery file " + std::string(recoveryPath);
}

// `text` as one word of a shell command line: quoted when it holds anything but plain characters.
std::string ShellWord(std::string_view text) {
    // An empty text is never plain, so it comes out as two quotes. Examples: "a b.mpg" gives 'a
    // b.mpg', and "-x.mpg" gives ./-x.mpg.
    const bool plain = !text.empty() && text.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-./+,:=@%") == std::string_view::npos;
    // A name that starts like an option is given as ./NAME.
    if (plain) return text.front() == '-' ? "./" + std::string(text) : std::string(text);
    std::string word = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

// The message texts are the keys of the catalogue; a text built in the chosen language already, or
// a file name, has no entry and is printed as it is.
void PrintFailure(const Output& io, std::string_view message, std::string_view reason) {
    std::string line = Tr(std::string(message));
    // The reason is added after translation, so only the message is looked up in the catalogue.
    if (!reason.empty()) line += ": " + std::string(reason);
    // The gathered copy is taken before the program and file prefix is added, as OutcomeLines
    // expects.
    if (io.gathered) io.gathered->failures.push_back(line);
    if (!io.file.empty()) line = "tolvane-cli: " + io.file + ": " + line;
    PrintLine(io.err, line);
}

void PrintNotice(const Output& io, std::string_view text) {
    // Quiet is checked only when nothing is gathered; when gathering, notices are always kept.
    const std::string line = Tr(std::string(text));
    if (io.gathered)
        io.gathered->notices.push_back(line);
    else if (!io.quiet)
        PrintLine(io.out, line);
}

void PrintResult(const Output& io, std::string_view text) {
    // Unlike PrintNotice, this ignores io.quiet.
    const std::string line = Tr(std::string(text));
    if (io.gathered)
        io.gathered->notices.push_back(line);
    else
        PrintLine(io.out, line);
}

std::optional<int> ReportAnalysis(const Output& io, const FileAnalysis& analysis) {
    // Printed before the switch, so even a file that is shown reports the failed count and still
    // returns nothing.
    if (analysis.frameCountFailed) PrintFailure(io, messages::kFrameCountFailed);
    switch (analysis.result) {
        case OpenResult::Unreadable:
            PrintFailure(io, messages::kBadFileName, analysis.reason);
            return kExitFailed;
        case OpenResult::NotMpeg:
            PrintFailure(io, messages::kBadMpegFile);
            return kExitFailed;
        case OpenResult::DatFile:
            PrintFailure(io, messages::kBadMpegFile, "DAT file, convert it with dat2mpg");
            return kExitFailed;
        case OpenResult::Analysed:
            break;
    }
    // Only an Analysed result reaches here.
    return std::nullopt;
}

std::string RecoveryWrittenNotice(std::string_view mpegPath) {
    return Fill(Tr("復元用ファイルを書き込みました。%s で書換る前の状態に戻せます。"),
                {"tolvane-cli restore " + ShellWord(mpegPath)});
}

int ReportRewrite(const Output& io, const RewriteRequest& request, const RewriteOutcome& outcome) {
    const bool recoveryWritten = outcome.recovery == RecoveryFileResult::Written;
    if (recoveryWritten) PrintNotice(io, RecoveryWrittenNotice(request.mpegPath));
    const bool kept = outcome.recovery == RecoveryFileResult::Withdrawn;
    if (outcome.recovery == RecoveryFileResult::Failed) {
        const std::string message = RecoveryFailedMessage(request.recoveryPath);
        std::string reason = outcome.recoveryReason;
        // With no recovery file written and this failure, the stream was not touched, so the
        // report stops at status 1. The reason is joined with "; " only when it is not empty.
        if (outcome.failure == RewriteFailure::NoRecoveryFile) {
            reason += std::string(reason.empty() ? "" : "; ") +
                      "the stream is left as it was (--no-recovery writes without it)";
            PrintFailure(io, message, reason);
            return kExitFailed;
        }
        // For any other failure the recovery failure is printed, and the stream's own outcome is
        // still reported below.
        PrintFailure(io, message, reason);
    }
    if (outcome) {
        if (const std::string counts = SequenceHeaderCountsMessage(outcome.sequenceHeaders);
            !counts.empty())
            PrintNotice(io, counts);
        PrintNotice(io, messages::kRewriteDone);
        return kExitOk;
    }
    // A stream left changed part-way gives status 3, with a remark that says whether a recovery
    // file exists to restore from.
    if (outcome.stream == InPlaceResult::Damaged) {
        PrintFailure(io, RewriteFailedMessage(request.mpegPath, outcome),
                     ChangedRemark(request.recoveryPath, recoveryWritten));
        return kExitDamaged;
    }
    std::string reason = outcome.reason;
    // A withdrawn recovery file is noted as unchanged when the rewrite failed without damage.
    if (kept) reason += std::string(reason.empty() ? "" : "; ") + "the recovery file is as it was";
    PrintFailure(io, RewriteFailedMessage(request.mpegPath, outcome), reason);
    return kExitFailed;
}

int ReportRestore(const Output& io, const RestoreRequest& request, const RestoreOutcome& outcome) {
    if (outcome) {
        PrintNotice(io, messages::kRestoreDone);
        return kExitOk;
    }
    if (outcome.stream == InPlaceResult::Damaged) {
        // Passes true so that the remark points at the recovery file the restore was reading from.
        PrintFailure(io, RestoreFailedMessage(outcome), ChangedRemark(request.recoveryPath, true));
        return kExitDamaged;
    }
    std::string reason = outcome.reason;
    // The first case that matches replaces the outcome's own reason; otherwise that reason is
    // kept.
    if (outcome.recovery == RecoveryReadStatus::NotRegularFile)
        reason = request.recoveryPath + " is not a regular file";
    else if (outcome.failure == RestoreFailure::NotThisFile)
        reason = "the start codes or the bits a rewrite keeps differ from the recovery file's";
    else if (outcome.failure == RestoreFailure::OtherStream)
        reason =
            outcome.recoveryStream == std::filesystem::path(request.mpegPath).filename().string()
                ? "the recovery file names a stream of this name of another size or with "
                  "other bytes around its headers"
                : "the recovery file is that of " + outcome.recoveryStream;
    PrintFailure(io, RestoreFailedMessage(outcome), reason);
    return kExitFailed;
}

int ReportCopy(const Output& io, const PaddedCopyRequest& request,
               const PaddedCopyOutcome& outcome) {
    if (outcome) {
        PrintResult(io, request.outputPath);
        return kExitOk;
    }
    std::string reason = outcome.reason;
    // Copying onto the source gets a reason naming the output path instead of the system's reason.
    if (outcome.failure == PaddedCopyFailure::OutputIsSource)
        reason = request.outputPath + " is the source file itself";
    PrintFailure(io, CopyFailedMessage(outcome), reason);
    return kExitFailed;
}

void AddSequenceHeaderCounts(nlohmann::ordered_json& record, const SequenceHeaderCounts& counts,
                             bool written) {
    // Nothing written means every header stayed as it was: with 5 rewritten and 2 left, a copy not
    // written records 0 and 7.
    record["SequenceHeadersRewritten"] = written ? counts.rewritten : 0;
    record["SequenceHeadersLeft"] = written ? counts.left : counts.rewritten + counts.left;
}

int ReportBatch(const Output& io, const std::vector<BatchFileOutcome>& outcomes) {
    // Every entry is printed before the statuses are checked. Any damaged file gives 3; otherwise
    // any log entry gives 1.
    const std::vector<std::string> log = BatchLog(outcomes);
    for (const std::string& entry : log) PrintResult(io, entry);
    for (const BatchFileOutcome& o : outcomes)
        if (o.rewrite.stream == InPlaceResult::Damaged) return kExitDamaged;
    return log.empty() ? kExitOk : kExitFailed;
}

namespace {
// A handler may only store to a volatile sig_atomic_t; when several signals come, the last one is
// kept.
volatile std::sig_atomic_t interruptingSignal = 0;
extern "C" void RecordInterruption(int signal) { interruptingSignal = signal; }
}  // namespace

int Fail(const Output& io, std::string_view message, std::string_view reason) {
    PrintFailure(io, message, reason);
    return kExitFailed;
}

void CatchInterruptions() {
    // With no flags set, SA_RESTART is absent, so a blocking call in progress may fail with EINTR
    // when one of these signals arrives.
    struct sigaction action {};
    action.sa_handler = RecordInterruption;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int InterruptingSignal() { return interruptingSignal; }

}  // namespace tolvane::cli
