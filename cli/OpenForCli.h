// Opening a file on the command line as the main window opens it.
#pragma once

#include <optional>
#include <string>

#include "ConsoleInteraction.h"
#include "analysis/OpenFile.h"

namespace tolvane::cli {

// Analyses `path` with the real media service. When the file cannot be shown, prints the
// program's message on stderr and gives the exit code. The analysis's own notices (a frame count
// that could not be had) go to stderr and are cleared from `ui`.
std::optional<int> OpenForCli(const std::string& path, ConsoleInteraction& ui, FileAnalysis& analysis);

}  // namespace tolvane::cli
