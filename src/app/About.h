// The program's version as the about window and the mascot tell it.
#pragma once

#include <string>

namespace tolvane {

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The version of this build: major and minor from the project version, the revision from the
// build.
VersionNumbers ProgramVersion();

// "Version 0.92.2": each number in plain decimal, without leading zeros.
std::string VersionLabelText(const VersionNumbers& v);

// What the mascot says in place of the about window.
std::string AboutScript(const VersionNumbers& v, const std::string& homePage);


}  // namespace tolvane
