// The program-wide values, in one place. The main window owns the one instance and hands it to
// the windows and routines that read or write these values; nothing else keeps copies.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/MpegInfo.h"
#include "notify/MascotNotifier.h"

namespace tolvane {

struct ProgramState {
    // Set at start-up: everything after the program name on the command line.
    std::string CommandLine;
    // Section "Message" of the settings file; MascotEnabled follows mnuSettingsSSTP.
    MascotSettings Mascot;
    // The file shown in the main window; written whole only by ShowFile (the restore overwrites
    // its two positions and two byte groups before writing them back).
    MpegInfo CurrentInfo;
    // The analysis report of the shown file.
    std::string ReportText;
    // A mascot script collected over several steps of one operation.
    std::string PendingScript;
    // What the last rewrite did to the stream's repeated sequence headers, said with its closing
    // notice ("" when the stream holds one sequence header).
    std::string PendingRewriteCounts;
    // Set by the progress window's stop button; read by the long operations.
    std::int16_t StopFlag = 0;
    // The GOP analysis range, percent of the file; 0 and 100 at each main window load.
    double RangeStartPercent = 0;
    double RangeEndPercent = 100;
};

}  // namespace tolvane
