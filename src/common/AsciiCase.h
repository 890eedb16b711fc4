// Letter case of ASCII letters only: file names, extensions, settings names and command words.
// Bytes outside A-Z / a-z (code page 932 lead and trail bytes among them) are left alone.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

inline bool EndsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace tolvane
