// Qt's own texts (the standard buttons of message boxes, the file dialog with its prompts) in the
// program's language, and the program's texts as Qt strings.
#pragma once

#include <QString>

#include "common/Translate.h"

class QCoreApplication;

namespace tolvane {

// Installs Qt's Japanese catalogue (Debian qt6-translations-l10n) on `app` and makes Japanese
// the default locale, so dates and sizes in the file dialog read as Japanese too. False when the
// catalogue is not installed; the texts then stay English.
bool LoadJapaneseQtTranslations(QCoreApplication& app);

// Qt's texts in `language`: its Japanese catalogue for Japanese; for English, which is Qt's own,
// the English locale (in place of Japanese texts installed before).
void LoadQtTranslations(QCoreApplication& app, Language language);

// The text in the chosen language (Tr) as a Qt string.
inline QString TrQ(const char* japanese) { return QString::fromUtf8(Tr(japanese)); }
inline QString TrQ(const std::string& japanese) { return QString::fromStdString(Tr(japanese)); }

}  // namespace tolvane
