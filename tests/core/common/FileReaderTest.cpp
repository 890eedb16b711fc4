#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "common/FileReader.h"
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
            ASSERT_EQ(reader.Find(code, static_cast<std::int64_t>(from) + 1),
                      static_cast<std::int64_t>(at) + 1)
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

// The window is a view of the mapped file. A file cut short by another process while a window of
// it is held reads as zeros from the lost pages on and fails the reader, where a plain mapping
// would end the program with SIGBUS; a SIGBUS from anywhere else still ends it.
TEST(FileReader, AFileCutShortWhileItIsReadFailsTheReader) {
    TempDir dir;
    const auto path = (dir / "f.bin").string();
    constexpr std::size_t kSize = 1 << 21;
    WriteBytes(dir / "f.bin", std::string(kSize, '\x55'));
    FileReader reader(path, 1 << 20);
    const auto view = reader.View(1, 1);
    ASSERT_GE(view.size(), std::size_t{1} << 19);
    ASSERT_EQ(view[(1 << 19) - 1], 0x55);
    ASSERT_TRUE(reader.Ok());
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_EQ(view[100], 0x55);            // still in the file
    EXPECT_EQ(view[(1 << 19) - 1], 0x00);  // beyond its new end
    EXPECT_FALSE(reader.Ok());
    EXPECT_FALSE(reader.Reason().empty());
    EXPECT_TRUE(reader.View((1 << 20) + 100, 1).empty());  // no further window
    // A bus error that is not the reader's still ends the program (by the signal itself, or by
    // the sanitizer's report when one is installed before us).
    EXPECT_DEATH(std::raise(SIGBUS), "");
}

}  // namespace
}  // namespace tolvane
