// Values as people type them: the list options take their texts in any letter case, names and
// numbers with or without units; a refused value is told with the accepted ones. The calculator
// refuses what it cannot compute.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cli/Values.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

// Each row passes one typed text to cli::ListEntryText and names the list entry it must resolve
// to. Nearby spellings such as "29.97" and "23.98" reach listed rates, while "29.9" and "26" are
// refused. Bit rates take "224", "224k" or "224KBPS" for 224000, and "44.1" stands for 44100 Hz.
// Audio modes take English names in any case, as well as the Japanese list text itself.
TEST(TypedValues, ListOptionsTakeWhatPeopleType) {
    struct Case {
        CodeList list;
        const char* typed;
        // std::nullopt means the text must be refused; the empty string is one such row.
        std::optional<std::string> entry;  // the list text it stands for; nothing: refused
    } cases[] = {
        {CodeList::FrameRate, "29.970", "29.970"},
        {CodeList::FrameRate, "29.97", "29.970"},
        {CodeList::FrameRate, "25", "25.000"},
        {CodeList::FrameRate, "23.976fps", "23.976"},
        {CodeList::FrameRate, "23.98", "23.976"},
        {CodeList::FrameRate, "29.9", std::nullopt},
        {CodeList::FrameRate, "26", std::nullopt},
        {CodeList::FrameRate, "", std::nullopt},
        {CodeList::AspectRatio, "1.095", "1.0950"},
        {CodeList::AspectRatio, "1.0950", "1.0950"},
        {CodeList::AspectRatio, "1.09", std::nullopt},
        {CodeList::AspectRatio, "4:3", std::nullopt},
        {CodeList::AudioBitRate, "224000", "224000"},
        {CodeList::AudioBitRate, "224", "224000"},
        {CodeList::AudioBitRate, "224k", "224000"},
        {CodeList::AudioBitRate, "224KBPS", "224000"},
        {CodeList::AudioBitRate, "free", "Free"},
        {CodeList::AudioBitRate, "225", std::nullopt},
        {CodeList::AudioBitRate, "k", std::nullopt},
        {CodeList::SamplingRate, "44.1", "44100"},
        {CodeList::SamplingRate, "44.1kHz", "44100"},
        {CodeList::SamplingRate, "48000Hz", "48000"},
        {CodeList::SamplingRate, "22050", std::nullopt},
        {CodeList::AudioMode, "stereo", "ステレオ"},
        {CodeList::AudioMode, "Stereo", "ステレオ"},
        {CodeList::AudioMode, "JOINT-STEREO", "ジョイントステレオ"},
        {CodeList::AudioMode, "dual", "デュアルチャンネル"},
        {CodeList::AudioMode, "モノラル", "モノラル"},
        {CodeList::AudioMode, "quad", std::nullopt},
        {CodeList::AudioMode, "0", std::nullopt},
    };
    // The list is printed as its int, so a failing row shows both which list and which text it
    // was.
    for (const Case& c : cases)
        EXPECT_EQ(cli::ListEntryText(c.list, c.typed), c.entry)
            << static_cast<int>(c.list) << " '" << c.typed << "'";
}

TEST(TypedValues, ARefusedValueListsTheAcceptedOnesAndHelpListsThemWhole) {
    test::TempDir dir;
    const auto file = dir / "clip.mpg";
    test::WriteBytes(file, test::ReadBytes(test::Fixture("mplex-vcd.mpg")));
    // 26 is no listed frame rate, so the option is refused with exit code 2 before anything is
    // written, and no clip.TVN may appear.
    const auto r = test::RunCli({"write", file.string(), "--fps", "26"});
    EXPECT_EQ(r.exitCode, 2);
    // The refusal names every accepted rate in list order, each written with three decimals.
    EXPECT_NE(r.err.find("--fps: '26' is not one of 23.976 24.000 25.000 29.970 30.000 50.000 "
                         "59.940 60.000"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));

    const std::string help = test::RunCli({"write", "--help"}).out;
    // Help shows each list option on one line, indented two spaces, with its whole set of values
    // joined by |; modes appear by their English names.
    for (const char* line :
         {"  --aspect 1.0000|0.6735|0.7031|0.7615|0.8055|0.8437|0.8935|0.9157|0.9815|1.0255|"
          "1.0695|1.0950|1.1575|1.2015\n",
          "  --mode stereo|joint|dual|mono\n", "  --sampling 44100|48000|32000|Reserved\n"})
        EXPECT_NE(help.find(line), std::string::npos) << line;

    // Typed values reach the file.
    const auto quiet = test::RunCli({"write", "-q", file.string(), "--fps", "25", "--mode", "Mono",
                                     "--sampling", "48k", "--audio-bitrate", "192"});
    // With -q a successful write prints nothing on either stream. The values are then read back
    // through info --json: "25" is stored as frame rate code 3, "48k" as 48000 Hz, "192" as 192000
    // bps and "Mono" as mode mono.
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");  // -q: no notices
    EXPECT_EQ(quiet.err, "");
    const std::string json = test::RunCli({"info", "--json", file.string()}).out;
    for (const char* field : {"\"FrameRateCode\": 3,", "\"AudioMode\": \"mono\",",
                              "\"SamplingRateHz\": 48000,", "\"AudioBitRateBps\": 192000,"})
        EXPECT_NE(json.find(field), std::string::npos) << field;
}

// A refused calc line exits 2 with an empty stdout, and its stderr starts with the program and
// subcommand name, then the reason. "1e3" counts as no number, and "3.5" seconds as no whole
// number. Values that leave no video bit rate or no play time are refused as well.
TEST(TypedValues, CalcRefusesWhatItCannotCompute) {
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the start of stderr
    } refused[] = {
        {{"calc", "--time", "99999:00"}, "tolvane-cli calc: these values give no video bit rate"},
        {{"calc", "--video", "abc"}, "tolvane-cli calc: --video: 'abc' is not a number"},
        {{"calc", "--compute", "time", "--video", "-5"},
         "tolvane-cli calc: --video: '-5' is negative"},
        {{"calc", "--size", "1e3"}, "tolvane-cli calc: --size: '1e3' is not a number"},
        {{"calc", "--time", "50:3.5"}, "tolvane-cli calc: --time: '3.5' is not a whole number"},
        {{"calc", "--compute", "time", "--video", "0"},
         "tolvane-cli calc: these values give no play time"},
        {{"calc", "--disc", "cd"}, "tolvane-cli calc: --disc: 'cd' is not one of data vcd dvd"},
    };
    for (const Case& c : refused) {
        const auto r = test::RunCli(c.args);
        // Every refused row has at least three arguments, so c.args[2] is always there.
        EXPECT_EQ(r.exitCode, 2) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Names in any letter case; a DVD disc is sized on the DVD medium unless --media says else.
    const struct {
        // typed is a spelling a person might use; meant is the canonical line whose stdout it must
        // match exactly.
        std::vector<std::string> typed, meant;
    } same[] = {
        {{"calc", "--disc", "DVD"}, {"calc", "--disc", "dvd", "--media", "dvd"}},
        {{"calc", "--compute", "Size", "--disc", "Data"},
         {"calc", "--compute", "size", "--disc", "data"}},
    };
    for (const auto& c : same) {
        const auto typed = test::RunCli(c.typed);
        EXPECT_EQ(typed.exitCode, 0) << typed.err;
        EXPECT_EQ(typed.out, test::RunCli(c.meant).out);
    }
    // If --disc dvd alone sized on medium 1, these outputs would be equal; that they differ shows
    // the DVD medium is the default only for a DVD disc.
    EXPECT_NE(test::RunCli({"calc", "--disc", "dvd"}).out,
              test::RunCli({"calc", "--disc", "dvd", "--media", "1"}).out);
}

}  // namespace
}  // namespace tolvane
