// tolvane-cli bitrate and check --vbv over real streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

// A copy of a fixture whose only failing check row (the aspect ratio) is rewritten to pass, so
// that the VBV row alone decides the exit status.
std::string PassingCopy(const test::TempDir& dir, const char* fixture) {
    const auto path = dir / fixture;
    std::filesystem::copy_file(test::Fixture(fixture), path);
    const auto w = test::RunCli({"write", path.string(), "--aspect", "1.0950", "--no-recovery"});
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
        const std::string path = std::string(c.fixture) == "pal-25.mpg"
                                     ? test::Fixture(c.fixture).string()
                                     : PassingCopy(dir, c.fixture);
        const auto r = test::RunCli({"check", "--vbv", path});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::string tail = c.tail;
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
    const auto r = test::RunCli({"bitrate", "--json", "--interval", "gop", mplex, highq});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["SchemaVersion"], 1);
    ASSERT_EQ(doc["Files"].size(), 2u);
    const auto& first = doc["Files"][0];
    EXPECT_EQ(first["File"], mplex);
    EXPECT_EQ(first["Pictures"], 60);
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
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 16);
}

TEST(BitrateCommand, RefusesBadArgumentsAndReportsUnreadableFiles) {
    const auto file = test::Fixture("mplex-vcd.mpg").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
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

}  // namespace
}  // namespace tolvane
