// The program-wide values, in one place. The desktop program owns the one instance and hands each
// window and routine only its part (the shown file, a range, a cancel flag, the notes of a
// rewrite); nothing else keeps copies.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/ShownFile.h"
#include "editing/notices/EditNotices.h"
#include "gop/GopScanner.h"
#include "notify/MascotNotifier.h"

namespace tolvane {

// The shown file's record and report are the state's first part, so that a window that reads
// only the shown file is handed just that.
struct ProgramState : ShownFile {
    // Set at start-up: everything after the program name on the command line.
    std::string CommandLine;
    // Section "Message" of the settings file; MascotEnabled follows the Direct SSTP option.
    MascotSettings Mascot;
    // What a rewrite, a restore or the check list leaves for a later notice of its operation.
    RewriteNotes Rewrite;
    // Set by the progress window's stop button; read by the long operations.
    std::int16_t StopFlag = 0;
    // The GOP analysis range, percent of the file; 0 and 100 at each main window load.
    GopPercentRange Range;
};

}  // namespace tolvane
