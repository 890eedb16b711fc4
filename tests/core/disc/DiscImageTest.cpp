// Disc images made by vcdimager from the Video-CD fixtures, read by the core and by tolvane-cli.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dat/DatConversion.h"
#include "disc/DiscImage.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// Asks the shell's `command -v` whether the tool is on the PATH; a zero exit status means it is
// found.
bool Has(const char* tool) {
    return std::system(("command -v "s + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// `vcdimager -t vcd2 -c NAME.cue -b NAME.bin STREAMS...` in `dir`: a Video-CD 2.0 image whose
// track 1 is the data track and tracks 2, 3, ... the streams.
void MakeImage(const TempDir& dir, const std::string& name,
               const std::vector<std::string>& streams) {
    // The folder and stream paths are single-quoted so that spaces in them reach vcdimager as one
    // argument; `name` is used as it stands.
    std::string command = "cd '" + dir.path().string() + "' && vcdimager -t vcd2 -c " + name +
                          ".cue -b " + name + ".bin";
    for (const std::string& s : streams) command += " '" + Fixture(s).string() + "'";
    // The tool's output is thrown away, and a non-zero status fails the set-up with the full
    // command shown.
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// The report without the line that names the file.
std::string WithoutFileName(std::string text) {
    // Only the first occurrence of each label is cut. The cut runs up to the newline and keeps it.
    // When the label's line has no newline, npos minus `at` makes erase run to the end of the
    // text.
    for (const char* key : {"ファイル名", "File Name"}) {
        const auto at = text.find(key);
        if (at == std::string::npos) continue;
        text.erase(at, text.find('\n', at) - at);
    }
    return text;
}

class VcdImage : public ::testing::Test {
  protected:
    void SetUp() override {
        // With no vcdimager every test of the fixture is skipped, not failed. "one" is then built
        // from one stream (two tracks) and "two" from two streams (three tracks).
        if (!Has("vcdimager")) GTEST_SKIP() << "no vcdimager here";
        MakeImage(dir_, "one", {"ffmpeg-ntsc-vcd.mpg"});
        MakeImage(dir_, "two", {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg"});
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

TEST_F(VcdImage, TracksOfTheSheetAndOfTheLoneBin) {
    // The bare .bin, read without its sheet, must give the same three tracks and positions as the
    // sheet does.
    for (const char* image : {"two.cue", "two.bin"}) {
        SCOPED_TRACE(image);
        const DiscImage disc = ReadDiscImage(Path(image));
        ASSERT_TRUE(disc.Ok()) << disc.error;
        ASSERT_EQ(disc.tracks.size(), 3U);
        EXPECT_EQ(disc.tracks[0].kind, DiscTrackKind::Data);
        EXPECT_EQ(disc.tracks[1].kind, DiscTrackKind::Mpeg);
        EXPECT_EQ(disc.tracks[2].kind, DiscTrackKind::Mpeg);
        EXPECT_EQ(disc.tracks[1].number, 2);
        // The sheet's INDEX 01 of track 2 (00:06:00) to track 3's INDEX 00 (00:08:73).
        EXPECT_EQ(disc.tracks[1].firstSector, 450);
        // Track 3's INDEX 00 at 00:08:73 is 8*75+73 = 673 sectors, and 673 - 450 gives the 223
        // sectors of track 2.
        EXPECT_EQ(disc.tracks[1].Sectors(), 223);
    }
    const auto listed = RunCli({"tracks", Path("one.cue")});
    EXPECT_EQ(listed.exitCode, 0);
    // Play time is the sector count written as mm:ss:ff. For example, 300 sectors is 00:04:00, and
    // 373 = 4*75+73 is 00:04:73.
    EXPECT_EQ(listed.out,
              "Track  Kind             Sectors  Play time\n"
              "1      data                 300  00:04:00\n"
              "2      MPEG                 373  00:04:73\n");
    const auto json = RunCli({"tracks", "--json", Path("one.cue")});
    // The JSON is checked by substrings only, so key order and spacing may change.
    EXPECT_NE(json.out.find("\"Kind\": \"MPEG\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Sectors\": 373"), std::string::npos);
}

// For info, check and gop, the report on a disc track must match the report on the stream fed to
// vcdimager, exit code included, apart from the line that names the file. Extracting the track
// must also give the stream back byte for byte.
TEST_F(VcdImage, EachTrackReportsAsTheStreamFedToTheImage) {
    const struct {
        const char* image;
        const char* track;
        const char* stream;
    } tracks[] = {
        {"one.cue", "2", "ffmpeg-ntsc-vcd.mpg"},
        {"two.cue", "2", "ffmpeg-ntsc-vcd.mpg"},
        {"two.cue", "3", "mplex-vcd.mpg"},
        {"two.bin", "3", "mplex-vcd.mpg"},
    };
    for (const auto& t : tracks) {
        SCOPED_TRACE(std::string(t.image) + " track " + t.track);
        const std::string stream = Fixture(t.stream).string();
        for (const char* command : {"info", "check", "gop"}) {
            const auto fed = RunCli({command, stream});
            const auto read = RunCli({command, "--track", t.track, Path(t.image)});
            EXPECT_EQ(read.exitCode, fed.exitCode) << command << read.err;
            EXPECT_EQ(WithoutFileName(read.out), WithoutFileName(fed.out)) << command;
        }
        // The extraction is the stream, byte for byte.
        const auto out = dir_ / "out.mpg";
        // `--track` comes before the image here and after it in the next test, so the option's
        // position does not matter.
        const auto extracted = RunCli({"dat2mpg", "--track", t.track, Path(t.image), out.string()});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_EQ(ReadBytes(out), ReadBytes(stream));
    }
}

// Track 2's extraction must equal the conversion of the .DAT fixture of the same stream. The
// vcdxrip comparison runs only when that tool exists, after the DAT checks have already run.
TEST_F(VcdImage, ExtractionEqualsTheDatRoadAndVcdxrip) {
    // The DAT road: the .DAT file a mounted disc shows for the same stream.
    const auto out = dir_ / "track2.mpg";
    ASSERT_EQ(RunCli({"dat2mpg", Path("two.cue"), "--track", "2", out.string()}).exitCode, 0);
    const auto viaDat = dir_ / "dat.mpg";
    ConvertDatFile(Fixture("ffmpeg-ntsc-vcd.DAT").string(), viaDat.string(), nullptr);
    EXPECT_EQ(ReadBytes(out), ReadBytes(viaDat));
    // The .DAT file read in place reports as its conversion.
    const auto datInfo = RunCli({"info", Fixture("ffmpeg-ntsc-vcd.DAT").string()});
    EXPECT_EQ(datInfo.exitCode, 0);
    EXPECT_EQ(WithoutFileName(datInfo.out), WithoutFileName(RunCli({"info", viaDat.string()}).out));

    if (!Has("vcdxrip")) GTEST_SKIP() << "no vcdxrip here";
    const std::string rip =
        "cd '" + dir_.path().string() + "' && vcdxrip -c two.cue -p >/dev/null 2>&1";
    ASSERT_EQ(std::system(rip.c_str()), 0);
    const auto third = dir_ / "track3.mpg";
    ASSERT_EQ(RunCli({"dat2mpg", "--track", "3", Path("two.cue"), third.string()}).exitCode, 0);
    // `vcdxrip -p` writes the streams of tracks 2 and 3 as avseq01.mpg and avseq02.mpg in the
    // working folder.
    EXPECT_EQ(ReadBytes(out), ReadBytes(dir_ / "avseq01.mpg"));
    EXPECT_EQ(ReadBytes(third), ReadBytes(dir_ / "avseq02.mpg"));
}

TEST_F(VcdImage, FaultyImagesAreRefusedWithTheirReason) {
    const std::string bin = ReadBytes(dir_ / "two.bin");
    // Track 2's first sector made a Mode 1 sector.
    std::string mode1 = bin;
    // Byte 15 of a raw 2352-byte CD sector is its mode byte, after 12 sync bytes and 3 address
    // bytes. Sector 450 is track 2's INDEX 01, so track 2 now starts with a Mode 1 sector.
    mode1[450 * 2352 + 15] = 1;
    WriteBytes(dir_ / "mode1.bin", mode1);
    std::string sheet = ReadBytes(dir_ / "two.cue");
    const auto named = [&](const std::string& name) {
        std::string s = sheet;
        // Only the first "two.bin" (7 characters) in the sheet is replaced by the new name.
        s.replace(s.find("two.bin"), 7, name);
        return s;
    };
    WriteBytes(dir_ / "mode1.cue", named("mode1.bin"));
    WriteBytes(dir_ / "missing.cue", named("gone.bin"));
    // A bin cut short inside track 3.
    WriteBytes(dir_ / "short.bin", bin.substr(0, 700 * 2352));
    WriteBytes(dir_ / "short.cue", named("short.bin"));
    WriteBytes(dir_ / "bad.cue", "FILE two.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 0:0\n");
    WriteBytes(dir_ / "audio.cue", "FILE two.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"info", "--track", "2", Path("mode1.cue")},
         "ＭＰＥＧファイルが不正です。: track 2: sector 450 is not a Mode 2 sector"},
        {{"tracks", Path("missing.cue")},
         "ファイル名が不正です。: not a readable disc image: its FILE \"gone.bin\" cannot be "
         "opened: No such file or directory"},
        {{"gop", "--track", "3", Path("short.cue")},
         "ファイル名が不正です。: not a readable disc image: track 3 starts at sector 823, beyond "
         "the end of \"short.bin\" (700 sectors)"},
        {{"check", "--track", "2", Path("bad.cue")},
         "ファイル名が不正です。: not a readable disc image: malformed CUE sheet: line 3: time "
         "'0:0' (mm:ss:ff, 75 frames a second)"},
        {{"dat2mpg", "--track", "1", Path("audio.cue"), Path("x.mpg")},
         "ファイルの形式が違います。: track 1 holds no MPEG (audio)"},
        {{"info", Path("two.cue")},
         "ＭＰＥＧファイルが不正です。: a disc image: name its track with --track N (tolvane-cli "
         "tracks lists them)"},
        {{"info", "--track", "1", Path("two.cue")},
         "ＭＰＥＧファイルが不正です。: track 1 holds no MPEG (data)"},
        {{"info", "--track", "4", Path("two.bin")},
         "ＭＰＥＧファイルが不正です。: no track 4 on the disc (its tracks: 1, 2, 3)"},
        {{"bitrate", "--track", "2", Fixture("mplex-vcd.mpg").string()},
         "ファイル名が不正です。: not a readable disc image: not a disc image of raw Mode 2 "
         "sectors (its first 2,352 bytes are not a Mode 2 sector)"},
    };
    for (const auto& c : cases) {
        // The name in the failure line is the last argument, except for dat2mpg, where the image
        // comes before the output path.
        const std::string file = c.args[c.args.size() - (c.args[0] == "dat2mpg" ? 2 : 1)];
        SCOPED_TRACE(c.args[0] + " " + file);
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // Every refusal exits with 1 and writes exactly one failure line to stderr.
        EXPECT_EQ(r.err, FailureLine(file, c.err) + "\n");
    }
    // The refused dat2mpg of an audio track leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mpg"));
}

}  // namespace
}  // namespace tolvane
