#pragma once

namespace tolvane {

// The window fonts are asked for by their Japanese names; these map them to the IPA fonts.
void RegisterFontSubstitutions();

}  // namespace tolvane
