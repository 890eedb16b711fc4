#include "analysis/ReportExport.h"

#include "common/Files.h"
#include "common/Sjis.h"

namespace tolvane {

bool ExportReportText(const std::filesystem::path& path, std::string_view reportText) {
    return WriteNewFile(path, Utf8ToSjis(reportText));
}

}  // namespace tolvane
