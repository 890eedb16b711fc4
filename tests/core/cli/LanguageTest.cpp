// The command line in English (--lang en, TOLVANE_LANG=en): no Japanese text of ours in what it
// prints, on success and on failure; Japanese stays the default; the reports that files and
// scripts rely on keep their Japanese words whatever the language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/OpenFile.h"
#include "common/Translate.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// The first kana, kanji or full-width character of UTF-8 `text` and what follows it; "" for none.
std::string FirstJapanese(const std::string& text) {
    // Walks the UTF-8 text sequence by sequence, taking each sequence's length from its lead byte:
    // below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise four.
    for (std::size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Only three-byte sequences can fall in the blocks looked for, and both continuation bytes
        // must be inside the text; a three-byte sequence cut off at the end is skipped.
        if (length == 3 && k + 2 < text.size()) {
            // Takes the low four bits of the lead byte and six from each continuation byte; "日"
            // (E6 97 A5) gives 0x6000 | 0x5C0 | 0x25 = 0x65E5.
            const unsigned code = ((c & 0x0Fu) << 12) |
                                  ((static_cast<unsigned char>(text[k + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[k + 2]) & 0x3Fu);
            // The Unicode ranges are CJK symbols with hiragana and katakana, CJK unified
            // ideographs, and half- and full-width forms.
            if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
                (code >= 0xFF00 && code <= 0xFFEF))
                return text.substr(k, 80);
        }
        k += length;
    }
    return "";
}

// Every command on good and bad files, in English.
TEST(Language, TheCommandLineInEnglishPrintsNoJapanese) {
    TempDir dir;
    const auto ntsc = dir / "ntsc.mpg";
    const auto pal = dir / "pal.mpg";
    const auto film = dir / "film.mpg";
    WriteBytes(ntsc, ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    WriteBytes(pal, ReadBytes(Fixture("mplex-pal-vcd.mpg")));
    WriteBytes(film, ReadBytes(Fixture("film-23976-mono.mpg")));
    WriteBytes(dir / "bad.mpg", "not an mpeg file");
    const std::string missing = (dir / "missing.mpg").string();
    const std::string bad = (dir / "bad.mpg").string();
    const std::vector<std::vector<std::string>> commands{
        {"info", ntsc.string()},
        {"info", "--json", film.string(), missing},
        {"info", Fixture("video-only.mpg").string()},
        {"check", ntsc.string(), film.string(), pal.string(), bad},
        {"check", "--vbv", Fixture("highq-underflow.mpg").string()},
        {"check", "--json", film.string()},
        {"write", film.string(), "--fps", "25"},
        {"write", film.string(), "--vcd"},
        {"restore", film.string()},
        {"restore", ntsc.string()},
        {"write", bad},
        {"pad", ntsc.string()},
        {"pad", film.string(), "--vcd"},
        {"batch", ntsc.string(), bad, missing},
        {"batch", "--json", pal.string(), bad},
        {"gop", film.string()},
        {"gop", bad},
        {"bitrate", Fixture("highq-underflow.mpg").string()},
        {"dat2mpg", bad, (dir / "out.mpg").string()},
        {"calc", "--video", "1150"},
        {"calc", "--video", "-5"},
        {"write", film.string(), "--mode", "quad"},
    };
    for (const auto& args : commands) {
        // --lang en goes before the command's own arguments, so every command line is checked with
        // the same leading option.
        std::vector<std::string> english{"--lang", "en"};
        english.insert(english.end(), args.begin(), args.end());
        std::string trace;
        for (const auto& a : english) trace += a + " ";
        // Each failure names the full command line that printed the Japanese text.
        SCOPED_TRACE(trace);
        const auto r = RunCli(english);
        EXPECT_EQ(FirstJapanese(r.out), "") << r.out;
        EXPECT_EQ(FirstJapanese(r.err), "") << r.err;
    }
}

TEST(Language, ChosenByOptionOrEnvironmentJapaneseByDefault) {
    const std::string film = Fixture("film-23976-mono.mpg").string();
    const std::string explained = "  A Video-CD's audio channel mode is stereo or dual channel.\n";
    // --lang also works as "--lang=en" placed after the command and its file.
    EXPECT_NE(RunCli({"check", film, "--lang=en"}).out.find(explained), std::string::npos);
    EXPECT_NE(RunCli({"check", film}).out.find("チャンネルモード ・・・ 規格外\n"),
              std::string::npos);
    ::setenv("TOLVANE_LANG", "en", 1);
    const auto fromEnvironment = RunCli({"check", film});
    // With TOLVANE_LANG=en still set, --lang ja gives Japanese: the option wins over the
    // environment. The variable is unset right after these two runs, so later tests see the
    // default.
    const auto optionWins = RunCli({"--lang", "ja", "check", film});
    ::unsetenv("TOLVANE_LANG");
    EXPECT_NE(fromEnvironment.out.find("Channel mode ... not compliant\n"), std::string::npos)
        << fromEnvironment.out;
    EXPECT_NE(optionWins.out.find("規格外"), std::string::npos);
    // A file named like the option after "--" is a file.
    EXPECT_EQ(RunCli({"--lang", "fr", "check", film}).exitCode, 2);
    EXPECT_EQ(RunCli({"check", film, "--lang"}).exitCode, 2);
    // After "--", "--lang" is taken as a file operand; info cannot open it and exits with 1, its
    // message already in English.
    const auto operand = RunCli({"--lang", "en", "info", "--", "--lang"});
    EXPECT_EQ(operand.exitCode, 1);
    EXPECT_NE(operand.err.find("--lang: The file name is not valid."), std::string::npos)
        << operand.err;
}

// The report the window saves stays in its Japanese words in English; the terminal's is English.
TEST(Language, TheSavedReportKeepsItsWords) {
    MpegInfo info;
    // Mode index 0 is reported as stereo, as the checks below expect.
    info.AudioModeIndex = 0;
    const std::string japanese = BuildReportText("a.mpg", info, "");
    ASSERT_TRUE(SetLanguage(Language::English));
    const std::string saved = BuildReportText("a.mpg", info, "");
    const std::string shown = BuildReportText("a.mpg", info, "", /*translated=*/true);
    // The language is set back to Japanese before the checks, so a failing expectation does not
    // leave English on for later tests.
    SetLanguage(Language::Japanese);
    // The saved report is the same text whether the language is English or Japanese; only the
    // translated build used for the terminal changes.
    EXPECT_EQ(saved, japanese);
    EXPECT_NE(saved.find("チャンネルモード　　: ステレオ"), std::string::npos);
    EXPECT_NE(shown.find("Channel mode : Stereo"), std::string::npos) << shown;
    EXPECT_EQ(FirstJapanese(shown), "");
}

}  // namespace
}  // namespace tolvane
