// What the desktop program and the window tests do right after creating the application object,
// so the tests see the windows with the program's own fonts, texts and number format.
#pragma once

class QApplication;

namespace tolvane {

// The C number format for libmpv, the font substitutions and the program font, and Qt's texts
// in the language chosen before (SetLanguage; Japanese unless chosen).
void PrepareApplication(QApplication& app);

}  // namespace tolvane
