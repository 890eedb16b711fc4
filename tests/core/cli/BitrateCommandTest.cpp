// tolvane-cli bitrate and check --vbv over real streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

// A copy of a fixture whose only failing check row (the aspect ratio) is rewritten to pass, so
// that the VBV row alone decides the exit status.
std::string PassingCopy(const test::TempDir& dir, const char* fixture) {
    // The fixture is copied into the test's folder, so the fixture itself is never rewritten.
    const auto path = dir / fixture;
    std::filesystem::copy_file(test::Fixture(fixture), path);
    const auto w = test::RunCli({"write", path.string(), "--aspect", "1.0950", "--no-recovery"});
    // A failed write is recorded as a test failure, but the path is still returned so the calling
    // test goes on.
    EXPECT_EQ(w.exitCode, 0) << w.err;
    return path.string();
}

TEST(BitrateCommand, CheckVbvAddsTheRowAndFailsOnUnderflow) {
    test::TempDir dir;
    struct Case {
        const char* fixture;
        int exitCode;
        const char* tail;
    };
    // Only the end of each report is compared, so the VBV row must be the last one printed. The
    // underflow row gives picture 3 at 3 × 1001/30000 ≈ 0.100 s. It reports the hand model's
    // 3,599.625-byte shortfall as 3600 bytes and counts 11 more places.
    const Case cases[] = {
        {"ffmpeg-ntsc-vcd.mpg", 0,
         "オーディオパックサイズ ・・・ 問題なし\nＶＢＶモデル ・・・ 問題なし\n"},
        {"highq-underflow.mpg", 1,
         "ＶＢＶモデル ・・・ 規格外\n"
         "  ピクチャ 3 (0.100秒) でＶＢＶバッファがアンダーフローします (不足 3600バイト)。 ほか "
         "11 か所。\n"},
        {"pal-25.mpg", 1,
         "ＶＢＶモデル ・・・ 判定不可\n  "
         "可変ビットレートのため、ＶＢＶモデルを判定できません。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The PAL fixture is checked as it stands. Its row says the model cannot be judged because
        // the rate is variable, and the exit code is 1.
        const std::string path = std::string(c.fixture) == "pal-25.mpg"
                                     ? test::Fixture(c.fixture).string()
                                     : PassingCopy(dir, c.fixture);
        const auto r = test::RunCli({"check", "--vbv", path});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::string tail = c.tail;
        // The length check comes first, so the substr below cannot start before the output.
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    }
    // Without --vbv the row is not there.
    const auto plain = test::RunCli({"check", PassingCopy(dir, "one-gop-vcd.mpg")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find("ＶＢＶモデル"), std::string::npos);
}

TEST(BitrateCommand, JsonAndCsvOfSeveralFiles) {
    const auto mplex = test::Fixture("mplex-vcd.mpg").string();
    const auto highq = test::Fixture("highq-underflow.mpg").string();
    // Two files in one run give one Files entry each, in the order given.
    const auto r = test::RunCli({"bitrate", "--json", "--interval", "gop", mplex, highq});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["SchemaVersion"], 1);
    ASSERT_EQ(doc["Files"].size(), 2u);
    const auto& first = doc["Files"][0];
    EXPECT_EQ(first["File"], mplex);
    EXPECT_EQ(first["Pictures"], 60);
    // GOP intervals split the 60-picture mplex stream into four.
    EXPECT_EQ(first["Intervals"].size(), 4u);  // four GOPs of 15
    EXPECT_TRUE(first["Vbv"]["Passed"]);
    const auto& second = doc["Files"][1];
    EXPECT_FALSE(second["Vbv"]["Passed"]);
    EXPECT_EQ(second["Vbv"]["Violations"][0]["Kind"], "Underflow");
    EXPECT_EQ(second["Vbv"]["Violations"][0]["Picture"], 3);
    EXPECT_TRUE(second["PeakSecond"]["AboveStated"]);

    const auto csv = test::RunCli({"bitrate", "--csv", "--interval", "picture", highq});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "File,Start,Duration,FirstPicture,Pictures,Bits,BitRate,Type,Position,Size,"
              "HeaderBytes,DisplayTime,VbvBefore,VbvAfter");
    // The picture CSV has a header line plus one line per picture, so the 15 pictures give 16
    // newlines.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 16);
}

TEST(BitrateCommand, RefusesBadArgumentsAndReportsUnreadableFiles) {
    const auto file = test::Fixture("mplex-vcd.mpg").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Usage errors exit with 2: an unknown interval, --json together with --csv, or no file at
    // all. A file that cannot be read, /dev/null included, exits with 1 even when another listed
    // file is fine.
    const Case cases[] = {
        {{"bitrate", "--interval", "minute", file}, 2},
        {{"bitrate", "--json", "--csv", file}, 2},
        {{"bitrate"}, 2},
        {{"bitrate", "/nonexistent/x.mpg", file}, 1},
        {{"bitrate", "/dev/null"}, 1},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    }
    // The readable file is still reported after the unreadable one.
    const auto r = test::RunCli({"bitrate", "/nonexistent/x.mpg", file});
    EXPECT_NE(r.err.find("ファイル名が不正です。"), std::string::npos);
    EXPECT_NE(r.out.find("File: " + file), std::string::npos);
}

// Unsets an environment variable for the commands a test runs, and puts it back after.
class WithoutVariable {
  public:
    // The value is copied before unsetenv, because the string getenv returned may not stay valid
    // once the variable changes.
    explicit WithoutVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
        ::unsetenv(name);
    }
    ~WithoutVariable() {
        // A variable that was unset before stays unset; only a saved value is put back.
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
    }

  private:
    // Only the caller's pointer is kept, so its string must outlive the object; here the names are
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// The big-endian number of four bytes at `at`.
std::uint32_t Big32(const std::string& bytes, std::size_t at) {
    std::uint32_t n = 0;
    // For bytes 00 00 03 E8 the loop builds 0x3E8 = 1000.
    for (std::size_t k = 0; k < 4; ++k) n = (n << 8) | static_cast<unsigned char>(bytes[at + k]);
    return n;
}

TEST(BitrateCommand, PngIsDrawnWithoutADisplay) {
    // The graph must still be drawn with every display variable removed and no platform forced for
    // the run.
    const WithoutVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY"),
        platform("QT_QPA_PLATFORM");
    test::TempDir dir;
    const auto file = test::Fixture("highq-underflow.mpg").string();
    const auto out = (dir / "graph.png").string();
    const auto r = test::RunCli({"bitrate", file, "--png", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("File: " + file), std::string::npos);  // the report is still printed
    const std::string png = test::ReadBytes(out);
    ASSERT_GE(png.size(), 24u);
    // A PNG opens with its fixed eight-byte signature and then the IHDR chunk. That chunk holds
    // the width and height big-endian at bytes 16 and 20.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(Big32(png, 16), 1000u);  // the size the help text gives
    EXPECT_EQ(Big32(png, 20), 600u);
    // With --json the document is unchanged and the image written all the same.
    const auto json = test::RunCli({"bitrate", "--json", file, "--png", out});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["Files"].size(), 1u);
    // The second run overwrote the same file, so the folder still holds only graph.png.
    EXPECT_EQ(test::FolderListing(dir.path()), std::vector<std::string>{"graph.png"});
}

TEST(BitrateCommand, PngRefusesItsFileAndBadTargets) {
    test::TempDir dir;
    const auto file = test::Fixture("mplex-vcd.mpg").string();
    const auto copy = dir / "copy.mpg";
    std::filesystem::copy_file(file, copy);
    std::filesystem::create_directory(dir / "folder");
    const std::string before = test::ReadBytes(copy);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string failure;  // the start of the failure line on stderr ("" for none)
    };
    const std::string folder = (dir / "folder").string();
    // The first three cases give exit 1: the input as output, a folder, and a path inside a
    // missing folder. Two inputs with --png is a usage error with 2, and an unreadable input fails
    // with 1.
    const Case cases[] = {
        {{"bitrate", copy.string(), "--png", copy.string()},
         1,
         test::FailureLine(copy.string(), "ファイル名が不正です。") + ": OUT is FILE itself"},
        {{"bitrate", copy.string(), "--png", folder},
         1,
         test::FailureLine(folder, "ファイル名が不正です。") + ": OUT is not a regular file"},
        {{"bitrate", copy.string(), "--png", (dir / "none" / "g.png").string()},
         1,
         test::FailureLine((dir / "none" / "g.png").string(),
                           "ファイルの書き込みに失敗しました。")},
        {{"bitrate", copy.string(), file, "--png", (dir / "g.png").string()}, 2, ""},
        {{"bitrate", "/nonexistent/x.mpg", "--png", (dir / "g.png").string()}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // An empty failure means that case's stderr is not checked.
        if (!c.failure.empty()) {
            EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.err;
        }
    }
    // After all cases the copy is byte-for-byte unchanged, and no output file was left behind.
    EXPECT_EQ(test::ReadBytes(copy), before);
    EXPECT_EQ(test::FolderListing(dir.path()), (std::vector<std::string>{"copy.mpg", "folder"}));
}

}  // namespace
}  // namespace tolvane
