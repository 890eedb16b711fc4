/*
 * Maps header codes to the values they stand for by searching the code tables, giving JSON null
 * when no entry matches, so records can carry the value beside the code.
 */
#include "Decoded.h"

#include <string>

#include "syntax/CodeTables.h"

namespace tolvane::cli {

Json AspectRatioOfCode(int code) {
    for (const syntax::AspectRatio& r : syntax::AspectRatios())
        if (r.code == code) return NumberOfText(r.text);
    return nullptr;
}

void AddFrameRate(Json& record, int code) {
    const auto rate = syntax::FrameRateOfCode(code);
    // Both keys are always written and are null together, so every record has the same shape.
    record["FrameRateFps"] =
        rate ? Json(static_cast<double>(rate->numerator) / static_cast<double>(rate->denominator))
             : Json(nullptr);
    record["FrameRateFraction"] =
        rate ? Json(std::to_string(rate->numerator) + "/" + std::to_string(rate->denominator))
             : Json(nullptr);
}

Json AudioBitRateOfIndex(int index) {
    for (const syntax::AudioBitRate& r : syntax::AudioBitRates())
        if (r.index == index && r.bitsPerSecond > 0) return r.bitsPerSecond;
    return nullptr;
}

Json SamplingRateOfIndex(int index) {
    for (const syntax::SamplingRate& r : syntax::SamplingRates())
        if (r.index == index && r.hertz > 0) return r.hertz;
    return nullptr;
}

Json AudioModeName(int mode) {
    static constexpr const char* kNames[] = {"stereo", "joint", "dual", "mono"};
    // Codes outside 0 to 3 give null rather than reading past the table.
    if (mode < 0 || mode > 3) return nullptr;
    return kNames[mode];
}

}  // namespace tolvane::cli
