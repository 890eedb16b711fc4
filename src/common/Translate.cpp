#include "common/Translate.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/AsciiCase.h"

namespace tolvane {
namespace {

constexpr const char* kDomain = "tolvane";

Language g_language = Language::Japanese;

// The folder of the running executable.
std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

// The folder that holds en/LC_MESSAGES/tolvane.mo: the build tree's locale/ beside the programs
// (or beside the folder of a test program), else the installation's share/locale/.
std::optional<std::filesystem::path> CatalogueFolder() {
    const auto exe = ExecutableFolder();
    if (exe.empty()) return std::nullopt;
    for (const auto& folder :
         {exe / "locale", exe.parent_path() / "locale", exe.parent_path() / "share" / "locale"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / "en" / "LC_MESSAGES" / "tolvane.mo", error))
            return folder;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Language> LanguageNamed(std::string_view name) {
    if (EqualsIgnoringAsciiCase(name, "ja")) return Language::Japanese;
    if (EqualsIgnoringAsciiCase(name, "en")) return Language::English;
    return std::nullopt;
}

std::optional<Language> LanguageFromEnvironment() {
    const char* value = std::getenv("TOLVANE_LANG");
    return value ? LanguageNamed(value) : std::nullopt;
}

const char* LanguageName(Language language) { return language == Language::English ? "en" : "ja"; }

bool SetLanguage(Language language) {
    g_language = Language::Japanese;
    if (language == Language::Japanese) return true;
    const auto folder = CatalogueFolder();
    if (!folder) return false;
    // The catalogue is chosen by LANGUAGE, which the C library reads only when the messages
    // locale is not "C"; C.UTF-8 (built into the C library) reads it and keeps the C rules.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::setenv("LANGUAGE", "en", 1);
    if (!::bindtextdomain(kDomain, folder->c_str())) return false;
    ::bind_textdomain_codeset(kDomain, "UTF-8");
    g_language = Language::English;
    return true;
}

Language CurrentLanguage() { return g_language; }

const char* Tr(const char* japanese) {
    if (g_language == Language::Japanese || !japanese || !*japanese) return japanese;
    return ::dgettext(kDomain, japanese);
}

std::string Tr(const std::string& japanese) { return Tr(japanese.c_str()); }

std::string JoinSentences(std::string first, std::string_view second) {
    if (g_language == Language::English && !first.empty() && !second.empty()) first += ' ';
    first += second;
    return first;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    auto next = arguments.begin();
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '%' && k + 1 < pattern.size() && pattern[k + 1] == 's' &&
            next != arguments.end()) {
            text += *next++;
            ++k;
        } else {
            text += pattern[k];
        }
    }
    return text;
}

}  // namespace tolvane
