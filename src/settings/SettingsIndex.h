// Every section and key of the settings file with its default, in one table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

class SettingsFile;

struct SettingKey {
    const char* section;
    const char* key;
    // The text read when the key is missing; nullptr where the default is the window's own
    // position or size at creation.
    const char* defaultValue;
};

std::span<const SettingKey> SettingsIndex();

// The default of a key in the index; nothing for keys whose default belongs to a window, and
// for keys outside the index.
std::optional<std::string> SettingDefault(std::string_view section, std::string_view key);

// ReadIniString with the index's default. Only for keys with a default in the index.
std::string ReadSetting(const SettingsFile& file, std::string_view section, std::string_view key);

}  // namespace tolvane
