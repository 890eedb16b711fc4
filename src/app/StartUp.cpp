/*
 * Start-up and unload helpers that need no window. The arguments are joined into one command line;
 * PathFromCommandLine takes the path from it, and ToLongPath spells that path out against the
 * disk. The settings readers fall back to each key's default when a value is missing or is not a
 * truth value, and WriteUnloadSettings writes the same keys back. ClockRandomSource supplies the
 * draws that EndIsRefused judges.
 */
#include "app/StartUp.h"

#include <chrono>
#include <system_error>

#include "common/Files.h"
#include "common/Numbers.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIndex.h"

namespace tolvane {

// Quoting is lost: {"a b", "c"} gives "a b c", which PathFromCommandLine then reads as the single
// path "a b c".
std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& a : arguments) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    return line;
}

std::string PathFromCommandLine(std::string_view commandLine) {
    // Each end is checked on its own, so a lone '"' is already empty after the first step and the
    // second finds nothing to remove.
    if (!commandLine.empty() && commandLine.front() == '"') commandLine.remove_prefix(1);
    if (!commandLine.empty() && commandLine.back() == '"') commandLine.remove_suffix(1);
    return std::string(commandLine);
}

std::string ToLongPath(std::string_view path, const std::filesystem::path& workingFolder) {
    namespace fs = std::filesystem;
    if (path.empty()) return {};
    if (path.starts_with("//")) return std::string(path);
    fs::path absolute = fs::path(std::string(path));
    if (absolute.is_relative()) absolute = workingFolder / absolute;

    // `folder` follows the path on disk for the lookups, while `result` is the text returned.
    // `first` says that no '/' is needed before the next name, as after a root such as "/".
    fs::path folder = absolute.root_path();
    std::string result = folder.string();
    bool first = true;
    for (const fs::path& part : absolute.relative_path()) {
        const std::string name = part.string();
        if (name == ".") continue;
        if (name == "..") {
            // The parent of the folder reached so far as the kernel sees it: past a link, that of
            // the folder the link leads to. Only past a name that does not exist (which the
            // kernel could not go through) is the name taken back from the text.
            std::error_code ec;
            const fs::path real = fs::canonical(folder, ec);
            folder = (ec ? folder : real).parent_path();
            result = folder.string();
            // After ".." the text is rebuilt from the folder: "/a" needs a '/' before the next
            // name, but the root "/" does not.
            first = result.ends_with('/');
            continue;
        }
        if (!first) result += '/';
        first = false;
        // The '/' has already been added, so "/a/" stays "/a/".
        if (name.empty()) continue;  // the trailing slash of a folder path
        const auto found = FindCaseInsensitive(folder, name);
        // A name missing from the listing adds nothing to the text, yet the lookups that follow go
        // on under the name as given.
        if (found) result += found->filename().string();
        folder /= found ? found->filename() : part;
    }
    return result;
}

namespace {

bool ReadTruth(const SettingsFile& file, const char* section, const char* key) {
    if (auto v = ParseTruth(ReadSetting(file, section, key))) return *v;
    // The default is read whenever the key is missing or its text is not a truth value.
    return *ParseTruth(*SettingDefault(section, key));
}

// A window position in twips; one that no window can have (it would not even fit a 32-bit number)
// is taken as the default, 0.
double ReadPosition(const SettingsFile& file, const char* key) {
    const double twips = ReadLeadingNumber(ReadSetting(file, "Main", key));
    // The unrounded value is kept when it fits: "1500.5" stays 1500.5, while 3e9 gives 0.
    return RoundToInt32(twips) ? twips : 0;
}

}  // namespace

MascotSettings ReadMascotSettings(const SettingsFile& file) {
    MascotSettings s;
    s.windowClass = ReadSetting(file, "Message", "Class");
    s.port = RoundToInt32(ReadLeadingNumber(ReadSetting(file, "Message", "Port"))).value_or(0);
    s.enabled = ReadTruth(file, "Message", "SendMessage");
    return s;
}

MainSettings ReadMainSettings(const SettingsFile& file) {
    MainSettings s;
    s.openAfterPlay = ReadTruth(file, "Main", "OpenAfterPlay");
    s.writeRecoveryFile = ReadTruth(file, "Main", "WriteRecoveryFile");
    s.addPadding = ReadTruth(file, "Main", "AddPadding");
    s.playDialogAlwaysFront = ReadTruth(file, "Main", "PlayDialogAlwaysFront");
    s.top = ReadPosition(file, "Top");
    s.left = ReadPosition(file, "Left");
    return s;
}

Language SavedLanguage(const SettingsFile& file) {
    return LanguageNamed(ReadSetting(file, "Main", "Language")).value_or(Language::Japanese);
}

Language ChosenLanguage(const SettingsFile& file) {
    if (const auto fromEnvironment = LanguageFromEnvironment()) return *fromEnvironment;
    return SavedLanguage(file);
}

bool WriteLanguage(const SettingsFile& file, Language language) {
    return file.WriteIniString("Main", "Language", LanguageName(language));
}

bool WriteUnloadSettings(const SettingsFile& file, const MainSettings& main,
                         const MascotSettings& mascot) {
    bool ok = true;
    auto write = [&](const char* section, const char* key, const std::string& value) {
        // The write comes first so that one failed key does not skip the writes after it, which &&
        // would do if ok stood on the left.
        ok = file.WriteIniString(section, key, value) && ok;
    };
    write("Main", "OpenAfterPlay", FormatTruth(main.openAfterPlay));
    write("Main", "WriteRecoveryFile", FormatTruth(main.writeRecoveryFile));
    write("Main", "AddPadding", FormatTruth(main.addPadding));
    write("Main", "Top", FormatInteger(main.top));
    write("Main", "Left", FormatInteger(main.left));
    write("Main", "PlayDialogAlwaysFront", FormatTruth(main.playDialogAlwaysFront));
    write("Message", "Class", mascot.windowClass);
    write("Message", "Port", std::to_string(mascot.port));
    write("Message", "SendMessage", FormatTruth(mascot.enabled));
    return ok;
}

ClockRandomSource::ClockRandomSource()
    : engine_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

float ClockRandomSource::Next() {
    // generate_canonical may give exactly 1.0 in float; draw again in that case.
    for (;;) {
        const float r = std::generate_canonical<float, 24>(engine_);
        if (r < 1.0f) return r;
    }
}

}  // namespace tolvane
