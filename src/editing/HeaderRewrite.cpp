#include "editing/HeaderRewrite.h"

#include "editing/HeaderBytes.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane {
namespace {

constexpr const char* kRecoveryWrittenScript =
    "\\h\\s[0]\\w8\\w8また、復元用ファイルを書き込みしました。\\n復元ボタンで書換る前の状態に戻せます。"
    "\\u\\s[10]\\w8何度も書き換えると元の復元用ファイルが\\n上書きされるから、気をつけんといかんで～";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void ReportRewriteFailed(const RewriteRequest& request, ProgramState& state, Interaction& ui) {
    if (request.playbackWindowShown)
        state.PendingScript = "\\u\\s[10]再生中は、書き換えできないやね。\\n\\n" + state.PendingScript;
    if (ui.MascotAvailable())
        ui.SendScript("\\h\\s[0]MPEGファイルの書き換えに失敗しました。\\n\\n" + state.PendingScript);
    else
        ui.ShowMessage(Quoted(request.mpegPath) + "の書き換えに失敗しました。");
}

}  // namespace

bool WriteHeaderValues(const RewriteRequest& request, ProgramState& state, Interaction& ui) {
    state.PendingScript.clear();
    const MpegInfo& info = state.CurrentInfo;
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    std::optional<std::array<BytePatch, 2>> patches;
    if (bytes)
        patches = std::array<BytePatch, 2>{BytePatch{info.SequenceHeaderPos, bytes->sequence},
                                           BytePatch{info.AudioHeaderPos, bytes->audio}};
    if (!patches || !CanWriteBytesInPlace(request.mpegPath, *patches)) {
        ReportRewriteFailed(request, state, ui);
        return false;
    }

    if (request.writeRecoveryFile) {
        const RecoveryRecord record{info.SequenceHeaderPos, info.SequenceHeaderBytes,
                                    info.AudioHeaderPos, info.AudioHeaderBytes};
        if (WriteRecoveryFile(request.recoveryPath, record)) {
            if (ui.MascotAvailable())
                state.PendingScript = kRecoveryWrittenScript;
            else
                ui.ShowMessage("復元用ファイルを書き込みました。復元ボタンで書換る前の状態に戻せます。");
        } else if (ui.MascotAvailable()) {
            ui.SendScript("\\h\\s[0]復元用ファイルの書き込みに失敗しました。");
        } else {
            ui.ShowMessage(Quoted(request.recoveryPath) + "の書き込みに失敗しました。");
        }
    }

    if (WriteBytesInPlace(request.mpegPath, *patches) != InPlaceResult::Written) {
        ReportRewriteFailed(request, state, ui);
        return false;
    }
    return true;
}

void ReportRewriteDone(const ProgramState& state, Interaction& ui) {
    if (ui.MascotAvailable())
        ui.SendScript("\\h\\s[0]MPEGファイルの書換えが終了しました。\\n\\n" + state.PendingScript);
    else
        ui.ShowMessage("書換えが終了しました。");
}

bool RestoreFromRecoveryFile(const RestoreRequest& request, ProgramState& state, Interaction& ui) {
    const RecoveryReadResult read = ReadRecoveryFile(request.recoveryPath);
    if (read.status == RecoveryReadStatus::WrongIdentification) {
        if (ui.MascotAvailable())
            ui.SendScript("\\h\\s[0]復元用ファイルが不正です。");
        else
            ui.ShowMessage("復元用ファイルが不正です。");
        return false;
    }
    if (read.status != RecoveryReadStatus::Ok) {
        if (ui.MascotAvailable())
            ui.SendScript("\\h\\s[0]復元用ファイルが不正または存在しません。");
        else
            ui.ShowMessage("復元用ファイルが不正または存在しません。");
        return false;
    }
    MpegInfo& info = state.CurrentInfo;
    info.SequenceHeaderPos = read.record.sequenceHeaderPos;
    info.SequenceHeaderBytes = read.record.sequenceHeaderBytes;
    info.AudioHeaderPos = read.record.audioHeaderPos;
    info.AudioHeaderBytes = read.record.audioHeaderBytes;

    const std::array<BytePatch, 2> patches{BytePatch{info.SequenceHeaderPos, info.SequenceHeaderBytes},
                                           BytePatch{info.AudioHeaderPos, info.AudioHeaderBytes}};
    if (WriteBytesInPlace(request.mpegPath, patches) == InPlaceResult::Written) return true;

    state.PendingScript =
        request.playbackWindowShown ? "\\u\\s[10]\\w8再生中は、書き換えできないやね。" : "";
    if (ui.MascotAvailable())
        ui.SendScript("\\h\\s[0]MPEGファイルの復元に失敗しました。\\n\\n" + state.PendingScript);
    else
        ui.ShowMessage("ファイルの復元に失敗しました。");
    return false;
}

void ReportRestoreDone(Interaction& ui) {
    if (ui.MascotAvailable())
        ui.SendScript("\\h\\s[0]MPEGファイルを一つ前の状態に戻しました。");
    else
        ui.ShowMessage("復元が終了しました。");
}

}  // namespace tolvane
