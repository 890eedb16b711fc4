/*
 * Converts the UTF-8 report to code page 932 and writes the bytes atomically.
 */
#include "analysis/ReportExport.h"

#include "common/NewFile.h"
#include "common/Sjis.h"

namespace tolvane {

bool ExportReportText(const std::filesystem::path& path, std::string_view reportText) {
    return static_cast<bool>(WriteFileAtomically(path, Utf8ToSjis(reportText)));
}

}  // namespace tolvane
