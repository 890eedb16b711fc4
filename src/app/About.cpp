/*
 * Builds the version numbers from the project's version text and the build revision, and formats
 * them for the about label and the mascot.
 */
#include "app/About.h"

#include <cstdlib>
#include <string_view>

#include "common/Version.h"

namespace tolvane {

VersionNumbers ProgramVersion() {
    const std::string_view text = VersionText();
    VersionNumbers v;
    // atoi stops at the first non-digit, so "0.92" gives 0 and 92 and "1.2.3" gives 1 and 2. A
    // text without a dot leaves minor at 0.
    const auto dot = text.find('.');
    v.major = std::atoi(std::string(text.substr(0, dot)).c_str());
    if (dot != std::string_view::npos)
        v.minor = std::atoi(std::string(text.substr(dot + 1)).c_str());
    v.revision = Revision();
    return v;
}

std::string VersionLabelText(const VersionNumbers& v) {
    return "Version " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.revision);
}

std::string AboutScript(const VersionNumbers& v, const std::string& homePage) {
    return "\\h\\s[0]Tolvane Ver." + std::to_string(v.major) + "." + std::to_string(v.minor) +
           "　with Direct SSTP\\u\\s[10]\\w5Halvorn.\\n" + homePage;
}

}  // namespace tolvane
