// The 設定 menu's 言語 / Language submenu: 日本語 and English, the choice kept in the settings file
// and taken at the next start (the windows build their texts once).
#pragma once

class QMenu;
class QWidget;

namespace tolvane {

class Interaction;
class SettingsFile;

// Adds the submenu `mnuSettingsLanguage` with the exclusive items `mnuSettingsLanguageJa` and
// `mnuSettingsLanguageEn` to `menu`, the item of the language chosen (for the next start) checked.
// Choosing an item writes it and says, in both languages, that it takes effect at the next start.
void AddLanguageMenu(QMenu& menu, const SettingsFile& settings, Interaction& interaction);

}  // namespace tolvane
