/*
 * Builds the ".TVN" name beside an MPEG file from the path's ending, by text alone.
 */
#include "analysis/RecoveryPath.h"

#include "common/AsciiCase.h"

namespace tolvane {

std::string RecoveryPathFor(std::string_view mpegPath, bool replaceDat) {
    if (EndsWithIgnoringAsciiCase(mpegPath, ".MPG") || (replaceDat && EndsWithIgnoringAsciiCase(mpegPath, ".DAT")))
        return std::string(mpegPath.substr(0, mpegPath.size() - 4)) + ".TVN";
    return std::string(mpegPath) + ".TVN";
}

}  // namespace tolvane
