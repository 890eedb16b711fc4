/*
 * Reads the three media capacities from the calculator's settings section, each as the number at
 * the start of its stored value.
 */
#include "calc/CalculatorSettings.h"

#include "common/Numbers.h"
#include "settings/SettingsIndex.h"

namespace tolvane {

MediaCapacities ReadMediaCapacities(const SettingsFile& settings) {
    const auto read = [&settings](const char* key) {
        return ReadLeadingNumber(ReadSetting(settings, kCalculatorSection, key));
    };
    MediaCapacities media;
    media.cdSectors1 = read("CdMediaNumOfSector1");
    media.cdSectors2 = read("CdMediaNumOfSector2");
    media.dvdSizeMb = read("DvdMediaSize");
    return media;
}

}  // namespace tolvane
