// Opening a file on the command line as the main window opens it.
#pragma once

#include <optional>
#include <string>

#include "analysis/OpenFile.h"

namespace tolvane::cli {

// Analyses `path` with the real media service's numbers (its walk over the stream, whose progress
// goes to stderr when that is a terminal and the count takes more than a second). When the file
// cannot be shown, prints the program's message on stderr and gives the exit code; a frame count
// that could not be had is told on stderr too.
std::optional<int> OpenForCli(const std::string& path, FileAnalysis& analysis,
                              const AnalyseOptions& options = {});

}  // namespace tolvane::cli
