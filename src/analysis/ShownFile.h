// The file shown in the main window: its analysed record and its report, and the disc image's track
// when a track is shown in place. The playback window and the rewrite read the record; the text
// export writes the report.
#pragma once

#include <optional>
#include <string>

#include "analysis/MpegInfo.h"
#include "disc/DiscImage.h"

namespace tolvane {

struct ShownFile {
    // Written whole only when a file is shown (the restore overwrites its two positions and two
    // byte groups before writing them back).
    MpegInfo CurrentInfo;
    // The analysis report of the shown file.
    std::string ReportText;
    // The track of a disc image shown in place (read through its sectors, never written); nothing
    // when a file is shown.
    std::optional<ImageTrack> Track;
};

}  // namespace tolvane
