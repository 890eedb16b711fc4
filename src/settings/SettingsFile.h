// The settings file: an INI file named after the executable, beside it, in code page 932.
//
// Sections and keys are matched without regard to letter case; lines the program does not touch
// are kept as they are; a value is replaced in place and a missing section or key is created. A
// read gives back at most 127 bytes of a value. Every access reads or writes the file anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Where the settings file lives: the folder of the executable and its base name (no extension).
// When that folder cannot be written (an installed program), the fallback folder is used instead.
// The GOP report file lives in the same folder.
struct SettingsLocation {
    std::filesystem::path executableFolder;
    std::string baseName;
    std::filesystem::path fallbackFolder;

    // For the running program: the executable's folder and name, the fallback
    // $XDG_CONFIG_HOME/tolvane (~/.config/tolvane when that is unset or not an absolute path).
    static SettingsLocation ForExecutable(const std::filesystem::path& executable);

    // The folder where the program keeps the files it writes for itself (the settings file and
    // the GOP report file), chosen anew at each call:
    // - the executable's folder when this user can write it and a settings file already lies
    //   there (one beside the executable always wins);
    // - else the fallback folder when the executable's folder cannot be written, or lies under
    //   /usr, the package manager's tree, where an installed program run by root must not leave
    //   files of its own;
    // - else the executable's folder (a program run from its build or a portable folder).
    // With no fallback folder, the executable's folder.
    std::filesystem::path Folder() const;

    // The file used now: an existing "<base>.ini" in Folder() found without regard to case, else
    // "<base in lower case>.ini" there (the name a first write creates).
    std::filesystem::path FilePath() const;
};

// The running executable's path, from /proc/self/exe.
std::filesystem::path RunningExecutablePath();

class SettingsFile {
  public:
    explicit SettingsFile(SettingsLocation location) : location_(std::move(location)) {}

    // The value of `key` in `section` (UTF-8), at most 127 bytes of it in code page 932; the
    // default when the file, the section or the key is missing.
    std::string ReadIniString(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const;

    // Writes `value` (UTF-8). True when the file was written.
    bool WriteIniString(std::string_view section, std::string_view key,
                        std::string_view value) const;

    // The integer at the start of the value (decimal, optional sign; 0 when it has none); the
    // default when the key is missing.
    std::int32_t ReadIniInt(std::string_view section, std::string_view key,
                            std::int32_t defaultValue) const;

    std::filesystem::path FilePath() const { return location_.FilePath(); }
    // The folder of the settings file, which is also the GOP report file's
    // (SettingsLocation::Folder).
    std::filesystem::path Folder() const { return location_.Folder(); }
    // Makes Folder() when it is missing (the program's own folder under ~/.config on a first
    // run): the one folder the program ever creates. False when it is still missing.
    bool MakeFolder() const;

  private:
    SettingsLocation location_;
};

// The INI text itself (code page 932 bytes), for the file and for tests.
namespace ini {
// The raw value bytes, or nothing when the section or key is missing.
std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key);
// The text with the value set (section and key created when missing).
std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value);
}  // namespace ini

}  // namespace tolvane
