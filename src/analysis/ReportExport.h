// Saving the analysis report as a text file.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// Writes `reportText` (UTF-8) in code page 932 as the file `path` (no byte order mark, no added
// line end), replacing a file of that name only once the new one is complete. False when it could
// not be written (an earlier file is then as it was), or when `path` is a FIFO, device or folder.
bool ExportReportText(const std::filesystem::path& path, std::string_view reportText);

}  // namespace tolvane
