// The header editing's notices in words: the message box texts and the mascot's scripts for the
// outcomes of the rewrite, the restore, the padded copy and the batch, and the window operations
// that run them and give their notices. The command line takes its message texts from here too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/MpegInfo.h"
#include "common/Translate.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"
#include "notify/Interaction.h"

namespace tolvane {

// Message box texts (the command line prints the same texts).
namespace messages {
inline constexpr const char* kRecoveryWritten =
    N_("復元用ファイルを書き込みました。復元ボタンで書換る前の状態に戻せます。");
inline constexpr const char* kRewriteDone = N_("書換えが終了しました。");
inline constexpr const char* kBadRecoveryFile = N_("復元用ファイルが不正です。");
inline constexpr const char* kNoRecoveryFile = N_("復元用ファイルが不正または存在しません。");
inline constexpr const char* kRestoreFailed = N_("ファイルの復元に失敗しました。");
inline constexpr const char* kRestoreDone = N_("復元が終了しました。");
inline constexpr const char* kCopyWritten = N_("ファイルを作成しました。");
inline constexpr const char* kCopyFailed = N_("ファイルの書き込みに失敗しました。");
// Added behind a failure when a write failed part-way and the old bytes could not be put back.
inline constexpr const char* kPartlyWritten = N_("ファイルは途中まで書き換えられています。");
inline constexpr const char* kRestoreFromRecoveryFile =
    N_("復元用ファイルから元に戻してください。");
// Added behind a failure that changed nothing, when the user can do something about its cause.
inline constexpr const char* kFileInUse = N_("他のプログラムがこのファイルを使用中です。");
inline constexpr const char* kFileChanged =
    N_("ファイルが読み込んだ時から変わっています。開き直してください。");
inline constexpr const char* kRecoveryFileDoesNotMatch =
    N_("復元用ファイルの内容がこのファイルと合いません。");
inline constexpr const char* kOutputIsSource = N_("作成するファイルが元のファイルと同じです。");
}  // namespace messages

// "\"PATH\"の書き換えに失敗しました。", and when the file was left changed part-way the two
// sentences that say so.
std::string RewriteFailedMessage(std::string_view mpegPath, bool partlyWritten = false);
// The same for an outcome, with the sentence that tells why when the user can act on it (the
// file in use, changed since it was read).
std::string RewriteFailedMessage(std::string_view mpegPath, const RewriteOutcome& outcome);
// How many sequence headers got the new bytes and how many were left as they were; "" for a
// stream with one sequence header, where there is nothing more to tell.
std::string SequenceHeaderCountsMessage(const SequenceHeaderCounts& counts);
// "\"PATH\"の書き込みに失敗しました。"
std::string RecoveryFailedMessage(std::string_view recoveryPath);
// The restore's failure as its message box shows it (the recovery file, or the write).
std::string RestoreFailedMessage(const RestoreOutcome& outcome);

// The error log entries of the batch: for a file that was not rewritten (with the two sentences
// when it was left changed part-way), and for a recovery file that was not written.
std::string BatchRewriteFailedEntry(std::string_view path, bool partlyWritten = false);
std::string BatchRecoveryFailedEntry(std::string_view recoveryPath);
// The entries of a run, file by file: the recovery file's entry, then the rewrite's.
std::vector<std::string> BatchLog(const std::vector<BatchFileOutcome>& outcomes);

// ---- The window operations: each runs its core operation and gives the notices.

// What a rewrite, a restore or the check list leaves for a later notice of its operation.
struct RewriteNotes {
    // A mascot script collected over several steps of one operation.
    std::string PendingScript;
    // What the last rewrite did to the stream's repeated sequence headers, said with its closing
    // notice ("" when the stream holds one sequence header).
    std::string PendingRewriteCounts;
};

// RewriteHeaderBytes at the positions of `shown` (the shown file's record), with the notices of
// the rewrite button: the recovery file's (with the mascot it waits in notes.PendingScript for
// the closing script), then a failure's (with the playback window's remark when it is shown).
RewriteOutcome WriteHeaderValues(const RewriteRequest& request, MpegInfo& shown,
                                 RewriteNotes& notes, Interaction& ui);

// The notice after a successful rewrite and reread: the mascot's end-of-rewrite script followed
// by PendingScript, or the message box "書換えが終了しました。"; either followed by what the
// rewrite did to the repeated sequence headers.
void ReportRewriteDone(const RewriteNotes& notes, Interaction& ui);

// RestoreHeaderBytes into `shown` (the shown file's record) with the restore button's failure
// notices.
RestoreOutcome RestoreFromRecoveryFile(const RestoreRequest& request, MpegInfo& shown,
                                       RewriteNotes& notes, Interaction& ui);

// The notice after a successful restore and reread.
void ReportRestoreDone(Interaction& ui);

// The padded copy's failure as its message box shows it.
std::string CopyFailedMessage(const PaddedCopyOutcome& outcome);

// The whole operation behind the rewrite button while the padding option is on: the mascot's
// note, the confirmation, the copy, the notices. Returns true when the copy was written (false:
// it failed, or was cancelled; `cancelled` tells which).
bool InsertAudioPaddingPack(const std::string& mpegPath, const FieldValues& fields,
                            const MpegInfo& shown, Interaction& ui, bool* cancelled = nullptr);

// The batch window's run: every file rewritten, `onFile` told the index of the file about to be
// processed; the error log.
std::vector<std::string> RunBatch(const std::vector<std::string>& files,
                                  const std::function<FieldValues()>& fields,
                                  const BatchOptions& options,
                                  const std::function<void(std::size_t)>& onFile = {});

}  // namespace tolvane
