/*
 * Builds the language submenu under a given menu: one checkable item for each language in an
 * exclusive group, with the saved language checked. Choosing an item that differs from the saved
 * language writes it to the settings and shows a notice in both languages. Choosing the saved
 * language does nothing.
 */
#include "app/ui/LanguageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <tuple>

#include "app/StartUp.h"
#include "notify/Interaction.h"

namespace tolvane {

namespace {

// Said in both languages: the user who chose one may not read the other.
constexpr const char* kTakesEffectAtNextStart =
    "言語は次に起動した時から変わります。\nThe language changes at the next start.";

}  // namespace

void AddLanguageMenu(QMenu& menu, const SettingsFile& settings, Interaction& interaction) {
    // The same words in every language, so that each reader finds their own.
    QMenu* languages = menu.addMenu(QStringLiteral("言語 / Language"));
    languages->setObjectName("mnuSettingsLanguage");
    // The submenu's action carries the same object name as the menu, so either can be found by
    // that name.
    languages->menuAction()->setObjectName("mnuSettingsLanguage");
    auto* group = new QActionGroup(languages);
    // Read once for the first check marks; the handlers read the settings again at each click.
    const Language chosen = SavedLanguage(settings);
    for (const auto& [language, name, text] :
         {std::tuple{Language::Japanese, "mnuSettingsLanguageJa", "日本語"},
          std::tuple{Language::English, "mnuSettingsLanguageEn", "English"}}) {
        QAction* item = languages->addAction(QString::fromUtf8(text));
        item->setObjectName(QString::fromUtf8(name));
        item->setCheckable(true);
        item->setChecked(language == chosen);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, languages,
                         [&settings, &interaction, language = language] {
                             // Comparing with the settings rather than with `chosen` keeps a
                             // second click on the same item silent after the first one has
                             // written it.
                             if (SavedLanguage(settings) == language) return;
                             WriteLanguage(settings, language);
                             interaction.ShowMessage(kTakesEffectAtNextStart);
                         });
    }
}

}  // namespace tolvane
