// One libFuzzer binary per target; TOLVANE_FUZZ_TARGET names the function (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tolvane::fuzz::TOLVANE_FUZZ_TARGET(data, size);
}
