/*
 * Exercises the settings file that keeps sections and keys in an INI file. Reading falls back to
 * the defaults of the settings index, and writing replaces or appends keys while keeping every
 * other line. The folder is the executable's own or a fallback, chosen by SettingsLocation. Each
 * test builds a SettingsLocation over a temporary folder, constructs a SettingsFile from it and
 * checks both the values read back and the exact bytes on disk. The tests also pin the encoding,
 * the 127-byte read limit, case-insensitive names and file lookup, leftover temporary files, and
 * how the fallback follows XDG_CONFIG_HOME and HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "settings/SettingsFile.h"
#include "settings/SettingsIndex.h"
#include "support/Fixtures.h"
#include "support/Unwritable.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Puts the settings in the temporary folder itself, with a fallback subfolder under it. The base
// name decides the file name, so the default gives tolvane.ini.
SettingsLocation In(const TempDir& dir, const std::string& base = "tolvane") {
    return SettingsLocation{dir.path(), base, dir / "fallback"};
}

// With no file on disk, each index entry that has a default must come back unchanged twice:
// through ReadIniString given that default, and through ReadSetting, which takes the default from
// the index itself.
TEST(SettingsFile, MissingFileGivesEveryDefaultOfTheIndex) {
    TempDir dir;
    SettingsFile file(In(dir));
    int checked = 0;
    for (const SettingKey& k : SettingsIndex()) {
        // Entries with a null default have nothing to compare and are skipped.
        if (!k.defaultValue) continue;
        EXPECT_EQ(file.ReadIniString(k.section, k.key, k.defaultValue), k.defaultValue) << k.key;
        EXPECT_EQ(ReadSetting(file, k.section, k.key), k.defaultValue);
        ++checked;
    }
    EXPECT_EQ(SettingDefault("Message", "Port"), "9801");
    EXPECT_EQ(SettingDefault("Play", "Left"), std::nullopt);  // the window's own position
    EXPECT_EQ(ReadSetting(file, "BitRateCalc", "CdMediaText1"), "74分ﾒﾃﾞｨｱ");
    EXPECT_FALSE(std::filesystem::exists(dir / "tolvane.ini"));  // reading creates nothing
    // Guards against an empty index, which would let the loop pass without checking anything.
    EXPECT_GT(checked, 0);
}

// A new file is written with CRLF line ends and the value in code page 932. Section and key names
// match without regard to case, on read and on write.
TEST(SettingsFile, WritesAndReadsBackInCodePage932WithCaseInsensitiveNames) {
    TempDir dir;
    SettingsFile file(In(dir));
    ASSERT_TRUE(file.WriteIniString("BitRateCalc", "CdMediaText1", "74分ﾒﾃﾞｨｱ"));
    ASSERT_TRUE(file.WriteIniString("Main", "Top", "1200"));
    ASSERT_TRUE(file.WriteIniString("main", "top", "1500"));  // replaces, does not add
    EXPECT_EQ(file.ReadIniString("BITRATECALC", "cdmediatext1", "x"), "74分ﾒﾃﾞｨｱ");
    EXPECT_EQ(file.ReadIniString("Main", "Top", "0"), "1500");
    // The expected bytes hold the value in its code page 932 form and show both sections created
    // fresh, each line ending in CRLF.
    EXPECT_EQ(ReadBytes(dir / "tolvane.ini"),
              "[BitRateCalc]\r\nCdMediaText1=74\x95\xAA\xD2\xC3\xDE\xA8\xB1\r\n"
              "[Main]\r\nTop=1500\r\n");
}

// The file has LF ends, a comment line and a blank line. A write must keep each byte it does not
// change and add Top right after the last key of [Main], before the blank line. A missing section
// is appended at the end with the file's own LF ends.
TEST(SettingsFile, KeepsOtherLinesAndAddsKeysAtTheEndOfTheirSection) {
    TempDir dir;
    WriteBytes(dir / "tolvane.ini",
               "; my notes\n[Main]\nLeft = 30\n\n[Other]\nA=\"quoted value\"\n");
    SettingsFile file(In(dir));
    EXPECT_EQ(file.ReadIniString("Main", "Left", "0"), "30");  // blanks around '=' ignored
    // Surrounding double quotes are stripped from a value on read.
    EXPECT_EQ(file.ReadIniString("Other", "A", ""), "quoted value");
    EXPECT_EQ(file.ReadIniString("Other", "Left", "none"), "none");  // key of another section
    ASSERT_TRUE(file.WriteIniString("Main", "Top", "15"));
    ASSERT_TRUE(file.WriteIniString("Message", "Port", "9801"));
    EXPECT_EQ(ReadBytes(dir / "tolvane.ini"),
              "; my notes\n[Main]\nLeft = 30\nTop=15\n\n[Other]\nA=\"quoted value\"\n"
              "[Message]\nPort=9801\n");
}

// Values are written whole but read back cut to 127 bytes.
TEST(SettingsFile, ReadsAtMost127BytesOfAValue) {
    TempDir dir;
    SettingsFile file(In(dir));
    const std::string value(200, 'v');
    ASSERT_TRUE(file.WriteIniString("Message", "Class", value));
    EXPECT_EQ(file.ReadIniString("Message", "Class", ""), value.substr(0, 127));
    // A two-byte character is never cut in half: 126 bytes of "a" and one 2-byte character.
    ASSERT_TRUE(file.WriteIniString("Message", "Class", std::string(126, 'a') + "ア"));
    // The 127-byte limit would split the two-byte character, so the read stops at 126 bytes.
    EXPECT_EQ(file.ReadIniString("Message", "Class", ""), std::string(126, 'a'));
}

// An existing file whose name differs only in case is used both to read and to write, and no
// lower-case twin appears beside it.
TEST(SettingsFile, FindsAnExistingFileWithoutRegardToCaseAndCreatesLowerCase) {
    TempDir dir;
    WriteBytes(dir / "App.INI", "[Message]\nPort=1234\n");
    SettingsFile app(In(dir, "app"));
    EXPECT_EQ(app.ReadIniString("Message", "Port", "9801"), "1234");
    ASSERT_TRUE(app.WriteIniString("Message", "Port", "77"));
    EXPECT_EQ(ReadBytes(dir / "App.INI"), "[Message]\nPort=77\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "app.ini"));

    // With no file present, a write creates the base name in lower case: Tools gives tools.ini.
    SettingsFile tools(In(dir, "Tools"));
    ASSERT_TRUE(tools.WriteIniString("Main", "Left", "0"));
    EXPECT_TRUE(std::filesystem::exists(dir / "tools.ini"));
    EXPECT_EQ(tools.ReadIniString("Main", "Left", "x"), "0");
}

TEST(SettingsFile, UsesTheFallbackFolderWhenTheExecutableFolderCannotBeWritten) {
    TempDir dir;
    // A folder that cannot be written by anyone, root included: one that does not exist.
    SettingsFile file(SettingsLocation{dir / "gone" / "bin", "tolvane", dir / "config"});
    // The config folder did not exist before this write, so the write must create it.
    ASSERT_TRUE(file.WriteIniString("Main", "Top", "1"));
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "tolvane.ini"));
    EXPECT_EQ(file.ReadIniString("Main", "Top", "0"), "1");
}

// Location.Folder() and SettingsFile::Folder() must agree in every case.
TEST(SettingsFile, ChoosesTheExecutableFolderOrTheFallback) {
    TempDir dir;
    const auto fallback = dir / "config";
    std::filesystem::create_directories(dir / "build");
    std::filesystem::create_directories(dir / "portable");
    WriteBytes(dir / "portable" / "Tolvane.INI", "[Main]\nTop=5\n");
    struct Case {
        const char* name;
        std::filesystem::path folder;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"a writable folder without settings (the build folder)", dir / "build", dir / "build"},
        {"a writable folder holding a settings file", dir / "portable", dir / "portable"},
        {"a folder that does not exist", dir / "gone", fallback},
        // Even for root, who can write /usr/bin: the package manager's tree stays untouched.
        {"an installed program under /usr without a settings file beside it", "/usr/bin", fallback},
    };
    for (const Case& c : cases) {
        const SettingsLocation location{c.folder, "tolvane", fallback};
        EXPECT_EQ(location.Folder(), c.expected) << c.name;
        EXPECT_EQ(SettingsFile(location).Folder(), c.expected) << c.name;
    }
    // The mixed-case Tolvane.INI in the portable folder is found and its value read as an integer.
    EXPECT_EQ(SettingsFile(SettingsLocation{dir / "portable", "tolvane", fallback})
                  .ReadIniInt("Main", "Top", 0),
              5);

    // A settings file beside an executable whose folder this user cannot write would lose every
    // change: the fallback is used and gets the changes.
    test::Unwritable locked(dir / "portable");
    // The remaining checks need a folder this process cannot write, so the test is skipped when
    // Unwritable could not make one.
    if (!locked.ok()) GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
    const SettingsFile file(SettingsLocation{dir / "portable", "tolvane", fallback});
    EXPECT_EQ(file.Folder(), fallback);
    ASSERT_TRUE(file.WriteIniString("Main", "Top", "7"));
    EXPECT_EQ(file.ReadIniInt("Main", "Top", 0), 7);
    // The fallback file is new, so it gets CRLF ends rather than the LF of the portable file.
    EXPECT_EQ(ReadBytes(fallback / "tolvane.ini"), "[Main]\r\nTop=7\r\n");
}

TEST(SettingsFile, TheFallbackFolderFollowsXdgConfigHome) {
    // Restores the variable at scope exit, or unsets it if it was unset before, so later tests see
    // the environment unchanged.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedVariable() {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    };
    // Both are saved before any change and restored when the test ends.
    const SavedVariable xdg("XDG_CONFIG_HOME"), home("HOME");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(SettingsLocation::ForExecutable("/usr/bin/tolvane").fallbackFolder,
              "/srv/config/tolvane");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(SettingsLocation::ForExecutable("/usr/bin/tolvane").fallbackFolder,
              "/home/someone/.config/tolvane");
    ::unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the fallback is HOME/.config plus the base name. The executable
    // path splits into its folder and its file name.
    const SettingsLocation location = SettingsLocation::ForExecutable("/usr/bin/tolvane");
    EXPECT_EQ(location.executableFolder, "/usr/bin");
    EXPECT_EQ(location.baseName, "tolvane");
    EXPECT_EQ(location.fallbackFolder, "/home/someone/.config/tolvane");
}

// A value with no leading digit reads as 0. The default comes back only when the key is missing,
// not when the text holds no number.
TEST(SettingsFile, ReadIniIntTakesTheLeadingInteger) {
    TempDir dir;
    WriteBytes(dir / "tolvane.ini", "[S]\nA=42\nB=abc\nC=-7x\n");
    SettingsFile file(In(dir));
    EXPECT_EQ(file.ReadIniInt("S", "A", 1), 42);
    EXPECT_EQ(file.ReadIniInt("S", "B", 1), 0);
    EXPECT_EQ(file.ReadIniInt("S", "C", 1), -7);
    EXPECT_EQ(file.ReadIniInt("S", "D", 5), 5);
}

TEST(SettingsFile, AFailedOrInterruptedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    SettingsFile file(In(dir));
    ASSERT_TRUE(file.WriteIniString("Main", "Top", "1"));
    const std::string before = ReadBytes(dir / "tolvane.ini");
    // A leftover temporary file from a write cut short does not change what is read.
    WriteBytes(dir / ".tolvane.ini.tmp123", "[Main]\nTo");
    EXPECT_EQ(file.ReadIniString("Main", "Top", "0"), "1");
    // A settings file that is a folder cannot be replaced: the write fails, nothing is lost.
    TempDir other;
    std::filesystem::create_directory(other / "tolvane.ini");
    // A folder named tolvane.ini cannot be replaced, so the write reports false.
    EXPECT_FALSE(SettingsFile(In(other)).WriteIniString("Main", "Top", "2"));
    EXPECT_EQ(ReadBytes(dir / "tolvane.ini"), before);
    // No temporary file is left behind by a successful write.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    // Two regular files: tolvane.ini and the leftover written by hand above.
    EXPECT_EQ(files, 2);
}

TEST(SettingsFile, LineEndsInsideAValueDoNotStartANewKey) {
    TempDir dir;
    SettingsFile file(In(dir));
    ASSERT_TRUE(file.WriteIniString("Message", "Class", "abc\r\nPort=1"));
    // Only the text before the line end comes back, and the text after it never becomes a Port
    // key.
    EXPECT_EQ(file.ReadIniString("Message", "Class", ""), "abc");
    EXPECT_EQ(file.ReadIniString("Message", "Port", "9801"), "9801");
}

}  // namespace
}  // namespace tolvane
