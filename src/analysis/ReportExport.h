// Saving the analysis report as a text file.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// Creates `path` anew with `reportText` (UTF-8) in code page 932: no byte order mark, no added
// line end. False when the file could not be created or written.
bool ExportReportText(const std::filesystem::path& path, std::string_view reportText);

}  // namespace tolvane
