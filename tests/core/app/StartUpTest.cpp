/*
 * Checks the start-up helpers. They turn command-line arguments back into one path and spell a
 * path the way the folder listing does. They read and write the Main and Message settings sections
 * with their defaults and fallbacks, and they decide the end-button refusal with its random
 * source. Each settings test gets a fresh fixture with its own temporary folder, so a settings
 * file written in one test never reaches another.
 */
#include <gtest/gtest.h>

#include "app/StartUp.h"
#include "common/Sjis.h"
#include "settings/SettingsFile.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using test::TempDir;

// Each case joins the arguments into one command line and reads the path back, so both steps are
// tested together. An unmatched quote at either end is dropped, and a lone quote gives an empty
// path.
TEST(CommandLine, QuoteRuleKeepsBlanksAndStripsOnlyTheOuterQuotes) {
    const struct {
        std::vector<std::string> arguments;
        std::string path;
    } cases[] = {
        {{}, ""},
        {{"\"/video/a b.mpg\""}, "/video/a b.mpg"},
        {{"/video/a", "b.mpg"}, "/video/a b.mpg"},  // a path split by the shell is joined again
        {{"\"/video/a.mpg"}, "/video/a.mpg"},
        {{"/video/a.mpg\""}, "/video/a.mpg"},
        {{"\""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathFromCommandLine(JoinCommandLine(c.arguments)), c.path) << c.path;
}

TEST(LongPath, SpellsEachComponentAsTheListingDoes) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Video Files");
    test::WriteBytes(dir / "Video Files" / "Test.MPG", "x");
    const std::string root = dir.path().string();

    // Every component differs in case from the listing. The result takes the listing's spelling
    // and keeps the root as given. It also resolves "." and ".." in a relative path against the
    // second argument and keeps a trailing slash.
    EXPECT_EQ(ToLongPath(root + "/video files/test.mpg"), root + "/Video Files/Test.MPG");
    EXPECT_EQ(ToLongPath("video files/./x/../TEST.mpg", dir.path()),
              root + "/Video Files/Test.MPG");
    EXPECT_EQ(ToLongPath(root + "/VIDEO FILES/"), root + "/Video Files/");
    // ".." past a link is the parent of the folder the link leads to, as the kernel takes it.
    std::filesystem::create_directories(dir / "Video Files" / "Sub");
    // The link sits beside the real folder, so a purely textual ".." would land on dir/Test.MPG.
    // The decoy written next makes that mistake visible.
    std::filesystem::create_directory_symlink("Video Files/Sub", dir / "lnk");
    test::WriteBytes(dir / "Test.MPG", "not the file the path leads to");
    // Only here is the expected root canonical, because following the link reaches the folder by
    // its real path.
    EXPECT_EQ(ToLongPath("LNK/../test.mpg", dir.path()),
              std::filesystem::canonical(dir.path()).string() + "/Video Files/Test.MPG");
    // What is not found becomes an empty component.
    EXPECT_EQ(ToLongPath(root + "/Video Files/missing.mpg"), root + "/Video Files/");
    // A path starting with two slashes comes back unchanged, and an empty path stays empty.
    EXPECT_EQ(ToLongPath("//server/share/a.mpg"), "//server/share/a.mpg");
    EXPECT_EQ(ToLongPath(""), "");
}

class StartUpSettings : public ::testing::Test {
  protected:
    TempDir dir;
    // Settings are found in the temporary folder under the name "tolvane", which the tests below
    // write as tolvane.ini. The fallback folder is never created in this file.
    SettingsFile file{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
};

TEST_F(StartUpSettings, DefaultsWithoutASettingsFile) {
    const MascotSettings mascot = ReadMascotSettings(file);
    EXPECT_EQ(mascot.windowClass, "Tmainform");
    EXPECT_EQ(mascot.port, 9801);
    EXPECT_FALSE(mascot.enabled);
    const MainSettings main = ReadMainSettings(file);
    EXPECT_FALSE(main.openAfterPlay);
    EXPECT_TRUE(main.writeRecoveryFile);
    EXPECT_FALSE(main.addPadding);
    EXPECT_FALSE(main.playDialogAlwaysFront);
    EXPECT_EQ(main.top, 0);
    EXPECT_EQ(main.left, 0);
}

TEST_F(StartUpSettings, UnreadableValuesFallBackAndNumbersAreReadFromTheStart) {
    // "maybe" is no boolean, so WriteRecoveryFile keeps its default of true. Top reads the leading
    // 1500 of "1500twips", while Left has no number and falls back to 0. Port reads 12345.6 and
    // rounds it to 12346. SendMessage accepts "TRUE" in capitals.
    test::WriteBytes(
        dir / "tolvane.ini",
        "[Main]\r\nWriteRecoveryFile=maybe\r\nAddPadding=1\r\nTop=1500twips\r\nLeft=x\r\n"
        "[Message]\r\nPort=12345.6abc\r\nSendMessage=TRUE\r\n");
    const MainSettings main = ReadMainSettings(file);
    EXPECT_TRUE(main.writeRecoveryFile);
    EXPECT_TRUE(main.addPadding);
    EXPECT_EQ(main.top, 1500);
    EXPECT_EQ(main.left, 0);
    const MascotSettings mascot = ReadMascotSettings(file);
    EXPECT_EQ(mascot.port, 12346);
    EXPECT_TRUE(mascot.enabled);

    // Positions far beyond any screen would overflow the conversion to pixels.
    test::WriteBytes(dir / "tolvane.ini", "[Main]\r\nTop=1e300\r\nLeft=-3e10\r\n");
    // Both values are readable numbers, so the fallback to 0 comes from the range check, not from
    // the parse.
    const MainSettings far = ReadMainSettings(file);
    EXPECT_EQ(far.top, 0);
    EXPECT_EQ(far.left, 0);
}

TEST_F(StartUpSettings, UnloadWritesBothSectionsInOrder) {
    MainSettings main;
    main.openAfterPlay = true;
    main.top = 1500;
    main.left = 300;
    MascotSettings mascot;
    mascot.windowClass = "Host";
    mascot.port = 9821;
    mascot.enabled = true;
    // The file is written in Shift JIS with CRLF line ends, Main before Message, in a fixed key
    // order. Fields left at their defaults are written too, with booleans spelled True and False.
    ASSERT_TRUE(WriteUnloadSettings(file, main, mascot));
    EXPECT_EQ(SjisToUtf8(test::ReadBytes(file.FilePath())),
              "[Main]\r\nOpenAfterPlay=True\r\nWriteRecoveryFile=True\r\nAddPadding=False\r\n"
              "Top=1500\r\nLeft=300\r\nPlayDialogAlwaysFront=False\r\n"
              "[Message]\r\nClass=Host\r\nPort=9821\r\nSendMessage=True\r\n");
}

TEST(EndButton, RefusesFromNineTenthsInSinglePrecision) {
    EXPECT_FALSE(EndIsRefused(0.0f));
    // 0.8999999 rounds to the float just below 0.9f and is not refused. 0.89999998 rounds to 0.9f
    // itself and is refused.
    EXPECT_FALSE(EndIsRefused(0.8999999f));
    EXPECT_TRUE(EndIsRefused(0.9f));
    EXPECT_TRUE(EndIsRefused(0.89999998f));  // the same float as 0.9
    // The clock-seeded source is sampled a thousand times, and every value must lie in [0, 1).
    ClockRandomSource random;
    for (int i = 0; i < 1000; ++i) {
        const float r = random.Next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

}  // namespace
}  // namespace tolvane
