// Shift_JIS (code page 932) conversions. Inside the core, text is UTF-8; whatever goes to or comes
// from a file, the settings file or the mascot host is code page 932.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Characters that code page 932 cannot hold become "?".
std::string Utf8ToSjis(std::string_view utf8);
// Bytes that are not valid code page 932 become "?".
std::string SjisToUtf8(std::string_view sjis);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

inline std::string Utf16ToSjis(std::u16string_view utf16) { return Utf8ToSjis(Utf16ToUtf8(utf16)); }
inline std::u16string SjisToUtf16(std::string_view sjis) { return Utf8ToUtf16(SjisToUtf8(sjis)); }

// Number of bytes of the first character of a code page 932 text at `p` (1 or 2).
int SjisCharLength(unsigned char lead);

}  // namespace tolvane
