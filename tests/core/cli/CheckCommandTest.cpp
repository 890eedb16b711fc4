/*
 * Runs the check subcommand as a child process and compares its verdict lines, one per field. A
 * synthetic Video-CD stream with both padding packs must pass all twelve rows and exit 0. A
 * fixture with a mono track exits 1; its frame-rate row still passes, and its channel-mode row is
 * followed by an indented explanation. A missing file exits 1 with nothing on stdout, and missing
 * or unknown arguments exit 2.
 */
#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/SyntheticStream.h"

namespace tolvane {
namespace {

TEST(CheckCommand, VideoCdStreamWithBothPaddingPacksPasses) {
    test::TempDir dir;
    test::SyntheticStreamOptions o;
    o.audioPaddingPack = true;
    test::WriteBytes(dir / "vcd.mpg", test::BuildSyntheticStream(o).bytes);
    const auto r = test::RunCli({"check", (dir / "vcd.mpg").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "ビデオパディングパック ・・・ 問題なし\n"
              "フレームサイズ ・・・ 問題なし\n"
              "アスペクト比 ・・・ 問題なし\n"
              "ＶＢＶバッファサイズ ・・・ 問題なし\n"
              "フレームレート ・・・ 問題なし\n"
              "ビデオビットレート ・・・ 問題なし\n"
              "ビデオパックサイズ ・・・ 問題なし\n"
              "オーディオパディングパック ・・・ 問題なし\n"
              "オーディオビットレート ・・・ 問題なし\n"
              "サンプリング周波数 ・・・ 問題なし\n"
              "チャンネルモード ・・・ 問題なし\n"
              "オーディオパックサイズ ・・・ 問題なし\n");
}

TEST(CheckCommand, FailedRowsCarryTheirExplanation) {
    const auto r = test::RunCli({"check", test::Fixture("film-23976-mono.mpg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("フレームレート ・・・ 問題なし\n"), std::string::npos);
    EXPECT_NE(
        r.out.find(
            "チャンネルモード ・・・ 規格外\n"
            "  "
            "Video-"
            "CDの規格ではオーディオのチャンネルモードはステレオ又はデュアルチャンネルです。\n"),
        std::string::npos);
}

TEST(CheckCommand, UnreadableFileAndUsage) {
    const auto missing = test::RunCli({"check", "/nonexistent/a.mpg"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    // rfind at 0 gives 0 only when stderr begins with the failure line, so more text may follow
    // it.
    EXPECT_EQ(
        missing.err.rfind(test::FailureLine("/nonexistent/a.mpg", "ファイル名が不正です。"), 0),
        0u);
    EXPECT_EQ(test::RunCli({"check"}).exitCode, 2);
    EXPECT_EQ(test::RunCli({"check", "--bogus", "a.mpg"}).exitCode, 2);
}

}  // namespace
}  // namespace tolvane
