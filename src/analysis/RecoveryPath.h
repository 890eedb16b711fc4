// Where the recovery file of an MPEG file lies: beside it, under the same name with ".TVN".
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The recovery file of an MPEG file: a final ".MPG" (and, with `replaceDat`, ".DAT"), compared
// without regard to case, becomes ".TVN"; any other path gets ".TVN" appended.
std::string RecoveryPathFor(std::string_view mpegPath, bool replaceDat);

}  // namespace tolvane
