// The program's version and maker as the build sets them. They live in one generated source, so a
// new revision rebuilds that file alone.
#pragma once

namespace tolvane {

// The project version, "0.92".
const char* VersionText();
// The revision of the build: the number of commits on the built tree.
int Revision();
// The maker's addresses, shown in the about window.
const char* MakerHomePage();
const char* MakerMailAddress();

}  // namespace tolvane
