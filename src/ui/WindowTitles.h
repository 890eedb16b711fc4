// Window captions that more than one window sets.
#pragma once

namespace tolvane {

// The main window's caption, given back by the long operations when they end.
inline constexpr const char* kStandardTitle = "Tolvane        Halvorn.";

}  // namespace tolvane
