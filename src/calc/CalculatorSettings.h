// The media capacities of the calculator, kept in section "BitRateCalc" of the settings file.
#pragma once

#include "calc/Calculator.h"

namespace tolvane {

class SettingsFile;

inline constexpr const char* kCalculatorSection = "BitRateCalc";

// The three capacities, each the number at the start of its value (the default when missing).
MediaCapacities ReadMediaCapacities(const SettingsFile& settings);

}  // namespace tolvane
