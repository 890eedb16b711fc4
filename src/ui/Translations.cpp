/*
 * Records the Qt catalogue installed here in g_installed, so LoadQtTranslations can remove and
 * free it before switching language. The default locale is set to match the language.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tolvane {
namespace {

// The catalogue this file installed, so that another language can take its place.
QTranslator* g_installed = nullptr;

}  // namespace

// The locale becomes Japanese even when the catalogue then fails to load, so dates and sizes still
// format in Japanese.
bool LoadJapaneseQtTranslations(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator is parented to app, but on failure it is deleted at once rather than kept
        // until app ends.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_installed = translator;
    return true;
}

void LoadQtTranslations(QCoreApplication& app, Language language) {
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
        g_installed = nullptr;
    }
    if (language == Language::Japanese) {
        LoadJapaneseQtTranslations(app);
        return;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace tolvane
