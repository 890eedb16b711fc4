/*
 * Reads and writes single values of the settings file, an INI text in code page 932 whose place
 * SettingsLocation decides anew at each call. Every SettingsFile call resolves FilePath(), reads
 * the whole file and hands the text to the ini helpers: Find scans the lines for one value, and
 * Set rebuilds the text line by line with one entry changed or added. ReadIniString and
 * WriteIniString convert section, key and value between UTF-8 and code page 932 around those
 * helpers. A write replaces the whole file through WriteFileAtomically.
 */
#include "settings/SettingsFile.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "common/AsciiCase.h"
#include "common/Files.h"
#include "common/NewFile.h"
#include "common/Sjis.h"

namespace tolvane {
namespace {

// Longer values are cut by CutBytes in ReadIniString, so a read gives back at most this many
// bytes.
constexpr std::size_t kMaxValueBytes = 127;

// Strips spaces and tabs only, from both ends; an all-blank input gives an empty view.
std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

struct Line {
    std::string_view content;  // without its line end
    std::string_view end;      // "\r\n", "\n" or "" for the last line
};

// The lines are views into `text`, which must outlive the result. A final line end adds no empty
// line: "a\nb\n" and "a\nb" both give two lines, the second with an empty end in the latter; empty
// text gives none. A CR stays in the content unless it sits right before an LF.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({text.substr(pos), {}});
            break;
        }
        std::size_t contentEnd = nl;
        if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back(
            {text.substr(pos, contentEnd - pos), text.substr(contentEnd, nl + 1 - contentEnd)});
        pos = nl + 1;
    }
    return lines;
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
    // The bracket test is made on the trimmed line, so indented headers count, and text after the
    // first ']' is ignored: "[ Main ] x" names "Main".
    const std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> KeyName(std::string_view line) {
    // The key is everything before the first '=', so "a=b=c" has key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    // Only called for lines KeyName accepted, so the '=' is always found here; `"x y"` gives x y,
    // while `"x'` keeps both marks.
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    // A value between matching quotes is given without them.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// The first `max` bytes of a code page 932 text, never ending in half a two-byte character.
std::string CutBytes(std::string_view s, std::size_t max) {
    // i only moves by whole characters, using the length SjisCharLength gives for each lead byte:
    // with max 127 and a two-byte character starting at byte 126, the result is 126 bytes.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n =
            static_cast<std::size_t>(SjisCharLength(static_cast<unsigned char>(s[i])));
        if (i + n > max) break;
        i += n;
    }
    return std::string(s.substr(0, i));
}

}  // namespace

namespace ini {

std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key) {
    // Lines before the first header are never matched; every section with a matching name is
    // searched in turn, and the first matching key wins.
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        if (auto name = SectionName(line.content)) {
            inSection = EqualsIgnoringAsciiCase(*name, section);
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyName(line.content); k && EqualsIgnoringAsciiCase(*k, key))
            return std::string(ValueOf(line.content));
    }
    return std::nullopt;
}

std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value) {
    const std::vector<Line> lines = SplitLines(text);
    // The line end of the file itself; CR LF for a new file.
    std::string_view eol = "\r\n";
    // The first line that has an end decides the line end of added lines, so a file written with
    // LF keeps LF.
    for (const Line& l : lines)
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }
    const std::string entry = std::string(key) + "=" + std::string(value);

    std::string out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    // inSection marks being inside the first matching section, sectionSeen that it was found, and
    // done that the entry is written, after which the remaining lines are copied unchanged.
    bool inSection = false, sectionSeen = false, done = false;
    // A byte offset into `out`, just after the section header or its last non-blank line, so blank
    // lines stay behind the new entry: "[A]\nx=1\n\n[B]\n" with y=2 becomes
    // "[A]\nx=1\ny=2\n\n[B]\n".
    std::optional<std::size_t> insertAt;  // where the key goes at the end of its section
    auto append = [&](const Line& l) {
        out.append(l.content);
        out.append(l.end);
    };
    for (const Line& line : lines) {
        if (done) {
            append(line);
            continue;
        }
        if (auto name = SectionName(line.content)) {
            if (inSection) {
                // Leaving our section without finding the key: add it after its last entry.
                out.insert(*insertAt, entry + std::string(eol));
                done = true;
                inSection = false;
                append(line);
                continue;
            }
            inSection = EqualsIgnoringAsciiCase(*name, section);
            append(line);
            if (inSection) {
                sectionSeen = true;
                // A header on the last line with no line end gets one, so an entry inserted after
                // it starts on its own line.
                if (line.end.empty()) out.append(eol);
                insertAt = out.size();
            }
            continue;
        }
        if (inSection) {
            if (auto k = KeyName(line.content); k && EqualsIgnoringAsciiCase(*k, key)) {
                // Keeps the key's own spelling, as trimmed, and its line end; any spaces before
                // the key and the old value, quotes included, are dropped.
                out.append(std::string(*k) + "=" + std::string(value));
                out.append(line.end);
                done = true;
                continue;
            }
            append(line);
            // Blank lines do not move insertAt; a last entry line with no line end gets one so the
            // inserted entry starts a new line.
            if (!Trim(line.content).empty()) {
                if (line.end.empty()) out.append(eol);
                insertAt = out.size();
            }
            continue;
        }
        append(line);
    }
    if (done) return out;
    // The section ran to the end of the text without the key.
    if (sectionSeen) {
        out.insert(*insertAt, entry + std::string(eol));
        return out;
    }
    // Neither section nor key exists: a new section goes at the end, after closing an unterminated
    // last line; empty text gives "[section]\r\nkey=value\r\n".
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[" + std::string(section) + "]");
    out.append(eol);
    out.append(entry);
    out.append(eol);
    return out;
}

}  // namespace ini

SettingsLocation SettingsLocation::ForExecutable(const std::filesystem::path& executable) {
    SettingsLocation loc;
    // For "/opt/t/bin/Tool.bin" the folder is "/opt/t/bin" and the base name "Tool".
    loc.executableFolder = executable.parent_path();
    loc.baseName = executable.stem().string();
    // A relative $XDG_CONFIG_HOME is invalid and is ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') {
        loc.fallbackFolder = std::filesystem::path(xdg) / "tolvane";
    } else {
        // With HOME unset or empty, the fallback is the relative path ./.config/tolvane.
        const char* home = std::getenv("HOME");
        loc.fallbackFolder =
            std::filesystem::path(home && *home ? home : ".") / ".config" / "tolvane";
    }
    return loc;
}

namespace {

bool UnderUsr(const std::filesystem::path& folder) {
    // lexically_normal folds "." and ".." without touching the disk, so "/opt/../usr/bin" counts;
    // a relative path has no "/" root and never counts, nor does "/usrlocal".
    const std::filesystem::path absolute = folder.lexically_normal();
    auto it = absolute.begin();
    return it != absolute.end() && *it == "/" && ++it != absolute.end() && *it == "usr";
}

}  // namespace

std::filesystem::path SettingsLocation::Folder() const {
    if (fallbackFolder.empty()) return executableFolder;
    // Tested before the settings-file search, so an unwritable executable folder is passed over
    // even when a settings file lies in it.
    if (::access(executableFolder.c_str(), W_OK) != 0) return fallbackFolder;
    if (FindCaseInsensitive(executableFolder, baseName + ".ini")) return executableFolder;
    return UnderUsr(executableFolder) ? fallbackFolder : executableFolder;
}

std::filesystem::path SettingsLocation::FilePath() const {
    const std::filesystem::path folder = Folder();
    const std::string name = baseName + ".ini";
    // An existing file keeps its spelling, such as "Tool.INI"; only a file still to be created
    // gets the lower-case name "tool.ini".
    if (auto found = FindCaseInsensitive(folder, name)) return *found;
    return folder / (AsciiLower(baseName) + ".ini");
}

std::filesystem::path RunningExecutablePath() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // On failure the bare name "tolvane" has an empty parent path and the stem "tolvane", so
    // ForExecutable gives an empty executable folder.
    return ec ? std::filesystem::path("tolvane") : p;
}

std::string SettingsFile::ReadIniString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    // A missing or unreadable file reads as the default.
    const auto text = ReadWholeFile(FilePath());
    if (!text) return std::string(defaultValue);
    // The file text is code page 932, so section and key are converted before matching.
    const auto raw = ini::Find(*text, Utf8ToSjis(section), Utf8ToSjis(key));
    if (!raw) return std::string(defaultValue);
    // Cut before the NUL search and the conversion, so the limit counts code page 932 bytes, not
    // UTF-8 ones.
    std::string value = CutBytes(*raw, kMaxValueBytes);
    // The value ends at its first NUL, as a C string would.
    if (const std::size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    return SjisToUtf8(value);
}

bool SettingsFile::MakeFolder() const {
    std::error_code ec;
    const std::filesystem::path folder = Folder();
    // The error is not looked at; the result comes from whether the folder exists afterwards.
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

bool SettingsFile::WriteIniString(std::string_view section, std::string_view key,
                                  std::string_view value) const {
    std::string encoded = Utf8ToSjis(value);
    // A line end inside a value would start a new line of the file; the value stops there.
    if (const std::size_t cut = encoded.find_first_of("\r\n"); cut != std::string::npos)
        encoded.resize(cut);
    const std::filesystem::path path = FilePath();
    std::error_code ec;
    // The result is not checked; a folder that is still missing shows up as a failed write.
    MakeFolder();
    std::string text;
    // An absent file starts from empty text, which Set turns into a new section with the entry.
    if (std::filesystem::exists(path, ec)) {
        auto existing = ReadWholeFile(path);
        if (!existing) return false;  // never replace a file that could not be read
        text = std::move(*existing);
    }
    return static_cast<bool>(
        WriteFileAtomically(path, ini::Set(text, Utf8ToSjis(section), Utf8ToSjis(key), encoded)));
}

std::int32_t SettingsFile::ReadIniInt(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const {
    const auto text = ReadWholeFile(FilePath());
    if (!text) return defaultValue;
    // Unlike ReadIniString, section and key are matched as given, without conversion.
    const auto raw = ini::Find(*text, section, key);
    if (!raw) return defaultValue;
    std::size_t i = 0;
    bool negative = false;
    // At most one sign is taken: "+7" gives 7, a lone "-" gives 0.
    if (i < raw->size() && ((*raw)[i] == '-' || (*raw)[i] == '+')) negative = (*raw)[i++] == '-';
    std::int64_t value = 0;
    // Stops at the first non-digit, so "12px" gives 12. No digit is taken once the value exceeds
    // INT32_MAX, so the 64-bit value stays at or below 21474836479 and cannot overflow.
    while (i < raw->size() && (*raw)[i] >= '0' && (*raw)[i] <= '9' && value <= INT32_MAX)
        value = value * 10 + ((*raw)[i++] - '0');
    if (negative) value = -value;
    // Clamps to the 32-bit range: "3000000000" gives INT32_MAX and "-3000000000" INT32_MIN, while
    // "-2147483648" is exact.
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace tolvane
