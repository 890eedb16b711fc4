// A random source for the main window's tests: always 0, so the end button's one-in-ten refusal is
// known.
#pragma once

#include "app/StartUp.h"

namespace tolvane::test {

struct FixedRandom : RandomSource {
    float Next() override { return 0; }
};

}  // namespace tolvane::test
