/*
 * Checks that ParseCueSheet turns a sheet into numbered tracks with their mode, file name and
 * sector positions, and that every fault it refuses comes back as one message with no tracks. The
 * first test feeds one sheet that covers the accepted forms. The second runs a table of broken
 * sheets and compares each error text exactly.
 */
#include <gtest/gtest.h>

#include "disc/CueSheet.h"

namespace tolvane {
namespace {

TEST(CueSheet, ReadsTheSubsetDiscImagesUse) {
    // The sheet mixes CRLF and bare LF line ends, lower-case keywords, a blank line, a quoted name
    // with a space and a bare name. It also has REM, CATALOG, FLAGS, PREGAP and TITLE lines that
    // add no field, and an INDEX 02 that is not kept. Track 04 is absent, so numbers only have to
    // rise.
    const CueParse sheet = ParseCueSheet(
        "\xEF\xBB\xBFREM made by hand\r\n"
        "CATALOG 0000000000000\r\n"
        "FILE \"my disc.bin\" BINARY\r\n"
        "  TRACK 01 MODE2/2352\r\n"
        "    FLAGS DCP\r\n"
        "    INDEX 01 00:00:00\r\n"
        "  track 02 mode2/2352\r\n"
        "    index 00 00:04:00\r\n"
        "    INDEX 01 00:06:00\r\n"
        "    INDEX 02 00:07:10\r\n"
        "\r\n"
        "FILE second.bin BINARY\n"
        "  TRACK 03 MODE1/2352\n"
        "    PREGAP 00:02:00\n"
        "    INDEX 01 01:02:03\n"
        "  TRACK 05 AUDIO\n"
        "    TITLE \"a song\"\n"
        "    INDEX 01 10:00:74");
    ASSERT_TRUE(sheet.Ok()) << sheet.error;
    ASSERT_EQ(sheet.tracks.size(), 4U);
    // Times are mm:ss:ff at 75 frames a second, counted inside the track's own FILE. For example,
    // 00:04:00 is 300, 00:06:00 is 450, 01:02:03 is 62*75+3 = 4653, and 10:00:74 is 45074. An
    // index0 of -1 means the track has no INDEX 00, and PREGAP does not supply one.
    const struct {
        int number;
        CueTrackMode mode;
        const char* file;
        std::int64_t index0, index1;
    } expected[] = {
        {1, CueTrackMode::Mode2Raw, "my disc.bin", -1, 0},
        {2, CueTrackMode::Mode2Raw, "my disc.bin", 300, 450},
        {3, CueTrackMode::Mode1Raw, "second.bin", -1, (62 * 75) + 3},
        {5, CueTrackMode::Audio, "second.bin", -1, 600 * 75 + 74},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sheet.tracks[k].number, expected[k].number);
        EXPECT_EQ(sheet.tracks[k].mode, expected[k].mode);
        EXPECT_EQ(sheet.tracks[k].file, expected[k].file);
        EXPECT_EQ(sheet.tracks[k].index0, expected[k].index0);
        EXPECT_EQ(sheet.tracks[k].index1, expected[k].index1);
    }
}

// A fault found only at the end of the sheet carries no line number. A missing INDEX 01 that shows
// up at the next TRACK is charged to that TRACK's line. Times need seconds below 60 and frames
// below 75, and an INDEX earlier than the previous track's is refused.
TEST(CueSheet, RefusesMalformedSheetsWithTheLineAndTheFault) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no TRACK in the sheet"},
        {"TRACK 01 MODE2/2352\n", "line 1: TRACK before any FILE"},
        {"FILE a.bin WAVE\n", "line 1: FILE of type WAVE is not read (only BINARY)"},
        {"FILE \"a.bin BINARY\n", "line 1: a quoted name without its closing quote"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2336\n",
         "line 2: track mode MODE2/2336 is not read (only MODE2/2352, MODE1/2352 or AUDIO)"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\n", "track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nTRACK 02 MODE2/2352\n",
         "line 3: track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: track 2 after track 2"},
        {"FILE a.bin BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before any TRACK of its FILE"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",
         "line 3: time '00:60:00' (mm:ss:ff, 75 frames a second)"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",
         "line 3: time '00:00:75' (mm:ss:ff, 75 frames a second)"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 "
         "00:04:00\n",
         "line 5: INDEX 00:04:00 goes back"},
        {"FILE a.bin BINARY\nTRACK 1O AUDIO\n", "line 2: track number '1O'"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPLAY it\n",
         "line 4: unknown command 'PLAY'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CueParse sheet = ParseCueSheet(c.text);
        EXPECT_EQ(sheet.error, c.error);
        // A refused sheet keeps no partial track list.
        EXPECT_TRUE(sheet.tracks.empty());
    }
}

}  // namespace
}  // namespace tolvane
