/*
 * Turns the outcomes of the header rewrite, the restore, the padded copy and the batch into words,
 * and runs the window operations that show them. Each notice is built twice: a mascot script in
 * Japanese and a translated message box text, and the two are passed together to Tell. The
 * RewriteNotes given to WriteHeaderValues and RestoreFromRecoveryFile carry a pending script and
 * the sequence header counts. ReportRewriteDone later shows them, so it must follow the
 * WriteHeaderValues call whose notes it is given.
 */
#include "editing/notices/EditNotices.h"

#include "analysis/notices/OpenNotices.h"
#include "common/Files.h"
#include "common/Translate.h"
#include "editing/PaddedCopy.h"

namespace tolvane {
namespace {

// The mascot's version of kRecoveryWritten. It adds a warning that rewriting again overwrites the
// recovery file written first.
constexpr const char* kRecoveryWrittenScript =
    "\\h\\s[0]"
    "\\w8\\w8また、復元用ファイルを書き込みしました。\\n復元ボタンで書換る前の状態に戻せます。"
    "\\u\\s[10]"
    "\\w8何度も書き換えると元の復元用ファイルが\\n上書きされるから、気をつけんといかんで～";

// The sentences behind a failure, in the chosen language for a message box or the command line,
// or as written for the mascot's script, which is always Japanese.
struct Words {
    // True gives the translated text through Tr. False gives the source Japanese, which is what
    // the scripts built with Words{false} need.
    bool translated = true;
    // Because the text comes back unchanged when translated is false, a script and a message box
    // can share the same message constants.
    std::string operator()(const char* text) const { return translated ? Tr(text) : text; }
};

// The translated form joins the two sentences with JoinSentences. The script form appends the
// second sentence directly to the first, with nothing between them.
std::string PartlyWritten(Words words = {}) {
    const std::string first = words(messages::kPartlyWritten);
    return words.translated ? JoinSentences(first, words(messages::kRestoreFromRecoveryFile))
                            : first + messages::kRestoreFromRecoveryFile;
}

// Why a rewrite changed nothing, when the user can act on it; "" otherwise.
std::string RewriteRemark(const RewriteOutcome& outcome, Words words = {}) {
    // A damaged stream outranks the failure reason: an outcome that is both Damaged and Busy
    // yields only the partly-written sentences.
    if (outcome.stream == InPlaceResult::Damaged) return PartlyWritten(words);
    switch (outcome.failure) {
        case RewriteFailure::Busy:
            return words(messages::kFileInUse);
        case RewriteFailure::FileChanged:
            return words(messages::kFileChanged);
        default:
            return "";
    }
}

std::string RestoreRemark(const RestoreOutcome& outcome, Words words = {}) {
    // Unlike RewriteRemark, a damaged stream gives only kPartlyWritten, without the advice to
    // restore from the recovery file.
    if (outcome.stream == InPlaceResult::Damaged) return words(messages::kPartlyWritten);
    switch (outcome.failure) {
        case RestoreFailure::Busy:
            return words(messages::kFileInUse);
        // Both a recovery file for another file and one for another stream are reported with the
        // same mismatch sentence.
        case RestoreFailure::NotThisFile:
        case RestoreFailure::OtherStream:
            return words(messages::kRecoveryFileDoesNotMatch);
        default:
            return "";
    }
}

std::string CopyRemark(const PaddedCopyOutcome& outcome, Words words = {}) {
    switch (outcome.failure) {
        case PaddedCopyFailure::OutputIsSource:
            return words(messages::kOutputIsSource);
        case PaddedCopyFailure::OutputLinkRefused:
            return words(messages::kBadFileName);
        case PaddedCopyFailure::Busy:
            return words(messages::kFileInUse);
        case PaddedCopyFailure::SourceChanged:
            return words(messages::kFileChanged);
        default:
            return "";
    }
}

void ReportRewriteFailed(const RewriteRequest& request, const RewriteOutcome& outcome,
                         RewriteNotes& notes, Interaction& ui) {
    // The playback remark goes in front of whatever is already pending, such as the
    // recovery-written script that WriteHeaderValues stored, so it is read first.
    if (request.playbackWindowShown)
        notes.PendingScript =
            "\\u\\s[10]再生中は、書き換えできないやね。\\n\\n" + notes.PendingScript;
    std::string script = "\\h\\s[0]MPEGファイルの書き換えに失敗しました。";
    // Words{false} keeps the remark in Japanese to match the script, while the message box side is
    // translated through RewriteFailedMessage.
    if (const std::string remark = RewriteRemark(outcome, Words{false}); !remark.empty())
        script += "\\n" + remark;
    Tell(ui, {script + "\\n\\n" + notes.PendingScript,
              RewriteFailedMessage(request.mpegPath, outcome)});
}

}  // namespace

std::string RewriteFailedMessage(std::string_view mpegPath, bool partlyWritten) {
    // When partlyWritten is false, the empty second argument leaves only the first sentence.
    return JoinSentences(Fill(Tr("\"%s\"の書き換えに失敗しました。"), {mpegPath}),
                         partlyWritten ? PartlyWritten() : "");
}

std::string RewriteFailedMessage(std::string_view mpegPath, const RewriteOutcome& outcome) {
    return JoinSentences(Fill(Tr("\"%s\"の書き換えに失敗しました。"), {mpegPath}),
                         RewriteRemark(outcome));
}

std::string SequenceHeaderCountsMessage(const SequenceHeaderCounts& counts) {
    // A total of 0 or 1 gives "", so only a stream with repeated sequence headers gets a count.
    // For example, rewritten 3 and left 1 gives the sentence with 3 and 1, while rewritten 1 and
    // left 0 gives nothing.
    if (counts.rewritten + counts.left <= 1) return "";
    return Fill(Tr("シーケンスヘッダを%s個書き換えました（値の異なる%s個はそのままです）。"),
                {std::to_string(counts.rewritten), std::to_string(counts.left)});
}

std::string RecoveryFailedMessage(std::string_view recoveryPath) {
    return Fill(Tr("\"%s\"の書き込みに失敗しました。"), {recoveryPath});
}

std::string RestoreFailedMessage(const RestoreOutcome& outcome) {
    // A problem with the recovery file is reported on its own, before the write failure, and
    // without the restore-failed sentence.
    switch (outcome.recovery) {
        case RecoveryReadStatus::WrongIdentification:
        case RecoveryReadStatus::BadTrailer:
            return Tr(messages::kBadRecoveryFile);
        case RecoveryReadStatus::MissingOrTruncated:
            return Tr(messages::kNoRecoveryFile);
        case RecoveryReadStatus::NotRegularFile:
            return Tr(messages::kBadFileName);
        case RecoveryReadStatus::Ok:
            break;
    }
    // A non-regular target file is reported as a bad file name alone, without kRestoreFailed.
    if (outcome.failure == RestoreFailure::NotRegularFile) return Tr(messages::kBadFileName);
    return JoinSentences(Tr(messages::kRestoreFailed), RestoreRemark(outcome));
}

std::string CopyFailedMessage(const PaddedCopyOutcome& outcome) {
    return JoinSentences(Tr(messages::kCopyFailed), CopyRemark(outcome));
}

std::string BatchRewriteFailedEntry(std::string_view path, bool partlyWritten) {
    return JoinSentences(Fill(Tr("\"%s\"の書換に失敗しました。"), {path}),
                         partlyWritten ? PartlyWritten() : "");
}

std::string BatchRecoveryFailedEntry(std::string_view recoveryPath) {
    return RecoveryFailedMessage(recoveryPath);
}

std::vector<std::string> BatchLog(const std::vector<BatchFileOutcome>& outcomes) {
    std::vector<std::string> log;
    for (const BatchFileOutcome& o : outcomes) {
        // One file can add zero, one or two entries. The recovery file's entry comes first, then
        // the rewrite's, which carries the partly-written sentences when the stream was damaged.
        if (o.rewrite.recovery == RecoveryFileResult::Failed)
            log.push_back(BatchRecoveryFailedEntry(o.recoveryPath));
        if (!o.rewrite)
            log.push_back(
                BatchRewriteFailedEntry(o.path, o.rewrite.stream == InPlaceResult::Damaged));
    }
    return log;
}

RewriteOutcome WriteHeaderValues(const RewriteRequest& request, MpegInfo& shown,
                                 RewriteNotes& notes, Interaction& ui) {
    // Cleared first so that a script left over from an earlier operation cannot end up in this
    // rewrite's notices.
    notes.PendingScript.clear();
    const RewriteOutcome outcome = RewriteHeaderBytes(request, shown);
    // Counts are kept only for a successful rewrite. A failure leaves them empty, so
    // ReportRewriteDone adds no count line after a failed rewrite.
    notes.PendingRewriteCounts =
        outcome ? SequenceHeaderCountsMessage(outcome.sequenceHeaders) : std::string();
    switch (outcome.recovery) {
        case RecoveryFileResult::Written:
            // With the mascot the notice waits for the closing script.
            if (ui.MascotAvailable())
                notes.PendingScript = kRecoveryWrittenScript;
            else
                ui.ShowMessage(messages::kRecoveryWritten);
            break;
        case RecoveryFileResult::Failed:
            Tell(ui, {"\\h\\s[0]復元用ファイルの書き込みに失敗しました。",
                      RecoveryFailedMessage(request.recoveryPath)});
            break;
        case RecoveryFileResult::NotAsked:
        case RecoveryFileResult::Withdrawn:  // the stream is as it was, and so is that file
            break;
    }
    // This runs after the recovery notice, so the failure script can include the pending recovery
    // script.
    if (!outcome) ReportRewriteFailed(request, outcome, notes, ui);
    return outcome;
}

void ReportRewriteDone(const RewriteNotes& notes, Interaction& ui) {
    const std::string& counts = notes.PendingRewriteCounts;
    // The script side builds its line breaks from backslash-n sequences, while the message box
    // side uses a real newline. The counts follow only when they are not empty.
    Tell(ui, {"\\h\\s[0]MPEGファイルの書換えが終了しました。\\n\\n" + notes.PendingScript +
                  (counts.empty() ? "" : "\\n\\n\\h\\s[0]" + counts),
              counts.empty() ? std::string(Tr(messages::kRewriteDone))
                             : Tr(messages::kRewriteDone) + ("\n" + counts)});
}

RestoreOutcome RestoreFromRecoveryFile(const RestoreRequest& request, MpegInfo& shown,
                                       RewriteNotes& notes, Interaction& ui) {
    const RestoreOutcome outcome = RestoreHeaderBytes(request, shown);
    // Recovery file problems are reported and returned on before success is checked.
    switch (outcome.recovery) {
        case RecoveryReadStatus::WrongIdentification:
        case RecoveryReadStatus::BadTrailer:
            Tell(ui, {"\\h\\s[0]復元用ファイルが不正です。", messages::kBadRecoveryFile});
            return outcome;
        case RecoveryReadStatus::MissingOrTruncated:
            Tell(ui,
                 {"\\h\\s[0]復元用ファイルが不正または存在しません。", messages::kNoRecoveryFile});
            return outcome;
        case RecoveryReadStatus::NotRegularFile:
            Tell(ui, {std::string("\\h\\s[0]") + messages::kBadFileName, messages::kBadFileName});
            return outcome;
        case RecoveryReadStatus::Ok:
            break;
    }
    // Success gives no notice here; ReportRestoreDone gives it.
    if (outcome) return outcome;
    if (outcome.failure == RestoreFailure::NotRegularFile) {
        Tell(ui, {std::string("\\h\\s[0]") + messages::kBadFileName, messages::kBadFileName});
        return outcome;
    }
    // This replaces the pending script rather than adding to it, and an empty string clears it
    // when no playback window is shown.
    notes.PendingScript =
        request.playbackWindowShown ? "\\u\\s[10]\\w8再生中は、書き換えできないやね。" : "";
    std::string script = "\\h\\s[0]MPEGファイルの復元に失敗しました。";
    if (const std::string remark = RestoreRemark(outcome, Words{false}); !remark.empty())
        script += "\\n" + remark;
    Tell(ui, {script + "\\n\\n" + notes.PendingScript, RestoreFailedMessage(outcome)});
    return outcome;
}

void ReportRestoreDone(Interaction& ui) {
    Tell(ui, {"\\h\\s[0]MPEGファイルを一つ前の状態に戻しました。", messages::kRestoreDone});
}

bool InsertAudioPaddingPack(const std::string& mpegPath, const FieldValues& fields,
                            const MpegInfo& shown, Interaction& ui, bool* cancelled) {
    // Reset first so that a caller reading `cancelled` after a failure sees false.
    if (cancelled) *cancelled = false;
    if (ui.MascotAvailable())
        ui.SendScript(
            "\\h\\s[0]"
            "オーディオのパディングパックを追加する場合は\\n新しいファイルが作成されます。");
    const std::string output = PaddedCopyPath(mpegPath);
    // Declining the confirmation returns false before anything is written, with `cancelled` set.
    if (!ui.AskOkCancel(Fill(Tr("%s を作成します。"), {output}))) {
        if (cancelled) *cancelled = true;
        return false;
    }
    PaddedCopyRequest request{mpegPath, output, shown, fields, nullptr, nullptr};
    const PaddedCopyOutcome written = WritePaddedCopy(request);
    if (written) {
        const std::string counts = SequenceHeaderCountsMessage(written.sequenceHeaders);
        Tell(ui, {"\\h\\s[0]ファイルを作成しました。" + (counts.empty() ? "" : "\\n" + counts),
                  Tr(messages::kCopyWritten) + (counts.empty() ? "" : "\n" + counts)});
    } else if (const std::string remark = CopyRemark(written, Words{false}); !remark.empty()) {
        Tell(ui, {"\\h\\s[0]ファイルの書き込みに失敗しました。\\n" + remark,
                  CopyFailedMessage(written)});
    } else {
        // A failure with no remark falls back to a script that suggests low disk space, together
        // with the plain copy-failed text.
        Tell(ui, {"\\h\\s[0]ファイルの書き込みに失敗しました。\\u\\s[10]"
                  "ディスクの空き容量が足りないかも。",
                  messages::kCopyFailed});
    }
    return static_cast<bool>(written);
}

std::vector<std::string> RunBatch(const std::vector<std::string>& files,
                                  const std::function<FieldValues()>& fields,
                                  const BatchOptions& options,
                                  const std::function<void(std::size_t)>& onFile) {
    // Each progress report passes `done` to onFile, and the total is ignored. The lambda returns
    // true on every call.
    ProgressFunction progress([&](std::uint64_t done, std::uint64_t) {
        if (onFile) onFile(static_cast<std::size_t>(done));
        return true;
    });
    return BatchLog(RewriteBatch(files, fields, options, &progress));
}

}  // namespace tolvane
