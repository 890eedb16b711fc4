// Writing the edit fields' values into the open MPEG file in place, with the recovery file, and
// putting the saved bytes back.
#pragma once

#include <string>

#include "notify/Interaction.h"
#include "analysis/ProgramState.h"
#include "editing/EditFields.h"

namespace tolvane {

struct RewriteRequest {
    std::string mpegPath;       // MpegFileName
    std::string recoveryPath;   // RecoveryFilePath
    FieldValues fields;         // the nine fields as they stand
    bool writeRecoveryFile = true;
    bool playbackWindowShown = false;
};

// Writes the ten header bytes computed from the fields at the positions of CurrentInfo. The
// recovery file (when asked for) is written and flushed to disk first, from CurrentInfo's stored
// bytes. Every byte and both positions are computed and checked, and the MPEG file is opened for
// writing, before the recovery file or the MPEG file is touched: a rewrite that cannot be made
// changes no file. Reports through `ui` as the rewrite does; sets state.PendingScript. Returns
// true when the MPEG file was rewritten (false: WriteFailed).
bool WriteHeaderValues(const RewriteRequest& request, ProgramState& state, Interaction& ui);

// The notice after a successful rewrite and reread: the mascot's end-of-rewrite script followed
// by PendingScript, or the message box "書換えが終了しました。".
void ReportRewriteDone(const ProgramState& state, Interaction& ui);

struct RestoreRequest {
    std::string mpegPath;
    std::string recoveryPath;
    bool playbackWindowShown = false;
};

// Reads the recovery file into CurrentInfo's two positions and two byte groups and writes the
// saved bytes back into the MPEG file, all or nothing: positions that do not lie inside the file
// (an audio position of 0 included) write nothing and are reported as a failed restore. Reports
// failures through `ui`. Returns true when the bytes were written back (false: RestoreFailed).
bool RestoreFromRecoveryFile(const RestoreRequest& request, ProgramState& state, Interaction& ui);

// The notice after a successful restore and reread.
void ReportRestoreDone(Interaction& ui);

}  // namespace tolvane
