/*
 * Holds the table of every settings key with its default and looks defaults up in it. ReadSetting
 * pairs that lookup with SettingsFile::ReadIniString, so callers name only a section and a key.
 */
#include "settings/SettingsIndex.h"

#include <array>
#include <stdexcept>

#include "common/Translate.h"
#include "settings/SettingsFile.h"

namespace tolvane {
namespace {

// Keys such as Left and Top recur under several sections, so an entry is identified by both;
// entries with nullptr have no default here.
constexpr std::array<SettingKey, 31> kIndex{{
    {"Main", "OpenAfterPlay", "False"},
    {"Main", "WriteRecoveryFile", "True"},
    {"Main", "AddPadding", "False"},
    {"Main", "Top", "0"},
    {"Main", "Left", "0"},
    {"Main", "PlayDialogAlwaysFront", "False"},
    {"Main", "Language", "ja"},  // "ja" or "en", read at start-up
    {"Message", "Class", "Tmainform"},
    {"Message", "Port", "9801"},
    {"Message", "SendMessage", "False"},
    {"Play", "MovieDisplayRatio", "3"},
    {"Play", "MpegPlaySize", "1"},
    {"Play", "PlayRepeat", "False"},
    {"Play", "DisplayPlayControl", "True"},
    {"Play", "Left", nullptr},
    {"Play", "Top", nullptr},
    {"Play", "Width", nullptr},
    {"Play", "Height", nullptr},
    {"GopView", "Left", nullptr},
    {"GopView", "Top", nullptr},
    {"GopView", "Width", nullptr},
    {"GopView", "Height", nullptr},
    {"BitRateCalc", "CdMediaNumOfSector1", "332800"},
    {"BitRateCalc", "CdMediaNumOfSector2", "359999"},
    {"BitRateCalc", "DvdMediaSize", "4482.27"},
    {"BitRateCalc", "CdMediaText1", N_("74分ﾒﾃﾞｨｱ")},
    {"BitRateCalc", "CdMediaText2", N_("80分ﾒﾃﾞｨｱ")},
    {"BitRateCalc", "DvdMediaText", N_("DVDﾒﾃﾞｨｱ (4.7GB)")},
    {"BitRateCalc", "CdMediaToolTipText1",
     N_("74分メディアの容量をファイルサイズの項目に入力します。")},
    {"BitRateCalc", "CdMediaToolTipText2",
     N_("80分メディアの容量をファイルサイズの項目に入力します。")},
    {"BitRateCalc", "DvdMediaToolTipText",
     N_("DVDメディアの容量をファイルサイズの項目に入力します。")},
}};

}  // namespace

std::span<const SettingKey> SettingsIndex() { return {kIndex.data(), kIndex.size()}; }

// Matching is exact and case-sensitive, unlike the file's; an entry with a nullptr default gives
// nothing, just like a key outside the table.
std::optional<std::string> SettingDefault(std::string_view section, std::string_view key) {
    for (const SettingKey& k : SettingsIndex())
        if (section == k.section && key == k.key)
            return k.defaultValue ? std::optional<std::string>(k.defaultValue) : std::nullopt;
    return std::nullopt;
}

std::string ReadSetting(const SettingsFile& file, std::string_view section, std::string_view key) {
    const auto def = SettingDefault(section, key);
    // Throws both for keys outside the table and for the window keys without a default, such as
    // ("Play", "Left").
    if (!def) throw std::logic_error("no default for setting " + std::string(key));
    return file.ReadIniString(section, key, *def);
}

}  // namespace tolvane
