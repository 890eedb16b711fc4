#include "common/FileReader.h"

#include <gtest/gtest.h>

#include "support/Fixtures.h"

namespace tolvane {
namespace {

using namespace test;

// A start code walked across the reader's window one byte at a time, searched from every start
// that lies before it: each search finds it, whether the search starts well inside the window,
// in its last bytes or outside it.
TEST(FileReader, FindsAPatternAtEveryAlignmentToTheWindow) {
    constexpr std::size_t kWindow = FileReader::kMinimumBufferSize;
    const std::string code("\x00\x00\x01\xB3", 4);
    TempDir dir;
    for (std::size_t at = kWindow - 70; at < 2 * kWindow + 8; ++at) {
        std::string bytes(3 * kWindow, '\x55');
        bytes.replace(at, code.size(), code);
        WriteBytes(dir / "f.bin", bytes);
        for (std::size_t from = at > 80 ? at - 80 : 0; from <= at; ++from) {
            FileReader reader((dir / "f.bin").string(), kWindow);
            // Put the window where an earlier search would have left it.
            ASSERT_EQ(reader.At(from > 70 ? static_cast<std::int64_t>(from) - 70 : 1), 0x55);
            ASSERT_EQ(reader.Find(code, static_cast<std::int64_t>(from) + 1), static_cast<std::int64_t>(at) + 1)
                << "code at " << at << ", search from " << from;
        }
        FileReader reader((dir / "f.bin").string(), kWindow);
        EXPECT_EQ(reader.Find(code, static_cast<std::int64_t>(at) + 2), 0);
    }
    // A match cut by the end of the file is no match.
    WriteBytes(dir / "cut.bin", std::string(kWindow - 2, '\x55') + code.substr(0, 3));
    FileReader cut((dir / "cut.bin").string(), kWindow);
    EXPECT_EQ(cut.Find(code, 1), 0);
    EXPECT_EQ(cut.Find(code.substr(0, 3), kWindow - 3), static_cast<std::int64_t>(kWindow) - 1);
}

}  // namespace
}  // namespace tolvane
