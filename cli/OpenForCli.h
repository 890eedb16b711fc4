// Opening a file on the command line as the main window opens it.
#pragma once

#include <optional>
#include <string>

#include "Outcomes.h"
#include "analysis/OpenFile.h"
#include "disc/TrackStream.h"

namespace tolvane::cli {

// Analyses `path` with the real media service's numbers (its walk over the stream, whose progress
// goes to stderr when that is a terminal and the count takes more than a second). When the file
// cannot be shown, prints the program's message on io's stderr and gives the exit code; a frame
// count that could not be had is told there too.
// With `track`, the track is analysed in place (its frames counted in the same pass) and `path`
// only names it.
std::optional<int> OpenForCli(const Output& io, const std::string& path, FileAnalysis& analysis,
                              const AnalyseOptions& options = {}, TrackStream* track = nullptr);

// True for a record without a video stream (no sequence header): an audio-only stream.
bool HasNoVideo(const FileAnalysis& analysis);

// The failure line of a stream without video, after its report; the exit status.
int FailNoVideo(const Output& io);

}  // namespace tolvane::cli
