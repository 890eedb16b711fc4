// Qt's own texts in Japanese: the standard buttons of message boxes, the file dialog with its
// prompts ("… already exists", "File not found"), whatever locale the program was started in.
#pragma once

class QCoreApplication;

namespace tolvane {

// Installs Qt's Japanese catalogue (Debian qt6-translations-l10n) on `app` and makes Japanese
// the default locale, so dates and sizes in the file dialog read as Japanese too. False when the
// catalogue is not installed; the texts then stay English.
bool LoadJapaneseQtTranslations(QCoreApplication& app);

}  // namespace tolvane
