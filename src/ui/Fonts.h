#pragma once

namespace tolvane {

// The window fonts are asked for by their Japanese names; these map them to the IPA fonts.
void RegisterFontSubstitutions();

// Every window, and Qt's own dialogs, use "ＭＳ Ｐゴシック" 9 pt unless a control asks for another
// font, so texts are measured and drawn with the Japanese font the program ships with.
void UseProgramFont();

}  // namespace tolvane
