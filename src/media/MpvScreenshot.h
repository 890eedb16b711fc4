// The picture a libmpv core shows now, as the tests and the benchmarks compare it with a decoder's
// pictures.
#pragma once

#include <optional>
#include <vector>

namespace tolvane {

class MpvDriver;

// 32-bit pixels B, G, R, unused, `stride` bytes a row.
struct ShownPicture {
    int width = 0, height = 0, stride = 0;
    std::vector<unsigned char> bytes;
};

// Nothing when the core is not running or shows no picture.
std::optional<ShownPicture> TakeScreenshot(const MpvDriver& driver);

}  // namespace tolvane
