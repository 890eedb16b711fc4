// The program's words in the user's language. Every text of ours is written in Japanese in the
// code, and that text is its key in the message catalogue (GNU gettext, domain "tolvane"): in
// Japanese, the default, a text is shown as written; in English it is looked up in the English
// catalogue, and a text without an entry is shown as written.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

enum class Language { Japanese, English };

// "ja" or "en" in any letter case; nothing for any other name.
std::optional<Language> LanguageNamed(std::string_view name);
// The language TOLVANE_LANG names; nothing when it is unset or names no language.
std::optional<Language> LanguageFromEnvironment();
// The name LanguageNamed reads: "ja" or "en".
const char* LanguageName(Language language);

// Chooses the language of this process. English binds the catalogue found beside the executable
// (the build tree's locale/) or under the installation's share/locale/, and makes sure that the
// C library reads catalogues even under the C locale. Call it after anything that resets the
// locale (the Qt application object does). False when the English catalogue is not found; the
// texts then stay Japanese.
bool SetLanguage(Language language);
Language CurrentLanguage();

// The text in the chosen language.
const char* Tr(const char* japanese);
std::string Tr(const std::string& japanese);

// Two sentences as one text: Japanese sets them side by side, English with a blank between.
std::string JoinSentences(std::string first, std::string_view second);

// Replaces each "%s" of a translated pattern with the next argument, in order: the patterns
// put the words around a file name in the order each language wants.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

}  // namespace tolvane

// Marks a text for the catalogue where it is defined; Tr translates it where it is shown.
#define N_(text) text
