// The file shown in the main window: its analysed record and its report. The playback window and
// the rewrite read the record; the text export writes the report.
#pragma once

#include <string>

#include "analysis/MpegInfo.h"

namespace tolvane {

struct ShownFile {
    // Written whole only when a file is shown (the restore overwrites its two positions and two
    // byte groups before writing them back).
    MpegInfo CurrentInfo;
    // The analysis report of the shown file.
    std::string ReportText;
};

}  // namespace tolvane
