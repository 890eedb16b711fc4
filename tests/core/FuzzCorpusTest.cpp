// Replays the checked-in fuzz corpus (the inputs that once found faults) through the fuzz targets.
#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzTargets.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

TEST(FuzzCorpus, EveryCheckedInInputRunsClean) {
    int inputs = 0;
    for (const auto& target : fuzz::kTargets) {
        const std::filesystem::path folder = std::filesystem::path(TOLVANE_FUZZ_CORPUS_DIR) / std::string(target.name);
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = test::ReadBytes(entry.path());
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace tolvane
