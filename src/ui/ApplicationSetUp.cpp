#include "ui/ApplicationSetUp.h"

#include <QApplication>
#include <clocale>

#include "ui/Fonts.h"
#include "ui/Translations.h"

namespace tolvane {

void PrepareApplication(QApplication& app) {
    // libmpv needs the C number format; QApplication set the locale's.
    std::setlocale(LC_NUMERIC, "C");
    RegisterFontSubstitutions();
    UseProgramFont();
    LoadQtTranslations(app, CurrentLanguage());
}

}  // namespace tolvane
