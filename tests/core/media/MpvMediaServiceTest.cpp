/*
 * Runs MediaCommands over the real MpvMediaService on fixture streams. The tests check lengths in
 * both time formats, which files open and what code and text each refusal gives, that aliases stay
 * apart, and the seek, play, speed and mode commands. Each test builds its own service, so aliases
 * from one test never reach another.
 */
#include <gtest/gtest.h>

#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using namespace test;

// Builds the quoted path for a hand-written open command; any quotes inside the path are left as
// they are.
std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

TEST(MpvMediaService, ReportsTheExactLengthInFramesAndMilliseconds) {
    struct Case {
        const char* file;
        const char* frames;
        const char* ms;
    } cases[] = {{"ffmpeg-ntsc-vcd.mpg", "60", "2002"},
                 {"mplex-vcd.mpg", "60", "2002"},
                 {"film-23976-mono.mpg", "24", "1001"},
                 {"pal-25.mpg", "25", "1000"},
                 {"video-only.mpg", "30", "1001"}};
    MpvMediaService service;
    MediaCommands media(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Closing first frees the alias. On the first pass nothing is open, and the returned code
        // is ignored.
        media.MediaClose("mpeg");
        ASSERT_EQ(media.MediaOpen(Fixture(c.file).string(), "mpeg"), 0);
        // A newly opened device reports in milliseconds.
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.ms);  // milliseconds until told otherwise
        EXPECT_EQ(media.MediaSetTimeFormat("frames", "mpeg"), 0);
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.frames);
        EXPECT_EQ(media.MediaStatusTimeFormat("mpeg"), "frames");
        // Freshly opened, the position reads "1" in frames and the mode is stopped.
        EXPECT_EQ(media.MediaStatusPosition("mpeg"), "1");
        EXPECT_EQ(media.MediaStatus("status mpeg mode"), "stopped");
        EXPECT_EQ(media.MediaSetTimeFormat("ms", "mpeg"), 0);
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.ms);
        EXPECT_EQ(media.MediaClose("mpeg"), 0);
    }
}

TEST(MpvMediaService, OpensOnlyMpegVideoAndGivesErrorCodesAndTexts) {
    TempDir dir;
    // A PNG signature followed by filler: the file exists, so the code is invalid file rather than
    // not found.
    WriteBytes(dir / "picture.mpg", "\x89PNG\r\n\x1a\n" + std::string(200, 'x'));
    std::string random;
    // Fixed filler bytes, each below 251, that hold no playable MPEG video.
    for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
    WriteBytes(dir / "random.mpg", random);
    WriteBytes(dir / "empty.mpg", "");
    struct Case {
        std::filesystem::path path;
        std::int32_t code;
    } cases[] = {{dir / "missing.mpg", kMediaErrFileNotFound},
                 {dir / "picture.mpg", kMediaErrInvalidFile},
                 {dir / "random.mpg", kMediaErrInvalidFile},
                 {dir / "empty.mpg", kMediaErrInvalidFile},
                 {dir.path(), kMediaErrInvalidFile},
                 {Fixture("audio-only.mpg"), kMediaErrInvalidFile}};
    MpvMediaService service;
    MediaCommands media(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(media.MediaOpen(c.path.string(), "mpeg"), c.code);
        EXPECT_EQ(media.LastMediaReply(), *service.ErrorText(c.code));
    }
    // Nothing open under the alias: the status wrappers give "Error:" + code and "0".
    EXPECT_EQ(media.MediaStatus("status mpeg length"), "Error:263");
    EXPECT_EQ(media.MediaStatusLength("mpeg"), "0");
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "0");
    EXPECT_EQ(media.MediaClose("mpeg"), kMediaErrInvalidDeviceName);

    // Aliases are kept apart; one alias cannot be opened twice.
    ASSERT_EQ(media.MediaOpen(Fixture("pal-25.mpg").string(), "a"), 0);
    ASSERT_EQ(media.MediaOpen(Fixture("ffmpeg-ntsc-vcd.mpg").string(), "b"), 0);
    // The second open under "a" is refused, and "a" keeps its first file.
    EXPECT_EQ(media.MediaOpen(Fixture("mplex-vcd.mpg").string(), "a"), kMediaErrDuplicateAlias);
    EXPECT_EQ(media.MediaSetTimeFormat("frames", "a"), 0);
    EXPECT_EQ(media.MediaSetTimeFormat("seconds", "b"), kMediaErrBadTimeFormat);
    EXPECT_EQ(media.MediaStatusLength("a"), "25");
    EXPECT_EQ(media.MediaStatusLength("b"), "2002");
    // Closing "a" leaves "b" open and unchanged.
    EXPECT_EQ(media.MediaClose("a"), 0);
    EXPECT_EQ(media.MediaStatusLength("b"), "2002");
    // An unknown status item gives 259 and an unknown verb gives 261, the codes of
    // kMediaErrUnrecognizedKeyword and kMediaErrUnrecognizedCommand in the refusals table.
    EXPECT_EQ(media.MediaStatus("status b volume"), "Error:259");
    EXPECT_EQ(media.MediaStatus("rewind b"), "Error:261");
    std::string reply;
    EXPECT_EQ(SendMediaCommand(service, "open " + Quoted(Fixture("mplex-vcd.mpg")) + " alias $HOME",
                               reply),
              0);
    EXPECT_EQ(media.MediaStatusLength("$home"), "2002");
    // A file name may hold double quotes (and a quote before a blank) on this system.
    const auto quoted = dir / "say \"hi\" now.mpg";
    std::filesystem::copy_file(Fixture("mplex-vcd.mpg"), quoted);
    EXPECT_EQ(media.MediaOpen(quoted.string(), "q"), 0);
    EXPECT_EQ(media.MediaStatusLength("q"), "2002");
}

// The command strings over the player: positions and seeks in both time formats, the mode, and
// the refusals as error codes. (The player's own exactness is MpvPlayerTest's.)
TEST(MpvMediaService, CarriesOutTheCommandStringsInBothTimeFormats) {
    MpvMediaService service;
    MediaCommands media(service);
    // This fixture has 24 frames over 1001 ms.
    ASSERT_EQ(media.MediaOpen(Fixture("film-23976-mono.mpg").string(), "mpeg"), 0);
    media.MediaSetTimeFormat("frames", "mpeg");
    // Frame 24 is the last frame, so 25 is out of range.
    ASSERT_EQ(media.MediaSeek(24, "mpeg"), 0);
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "24");
    EXPECT_EQ(media.MediaSeek(25, "mpeg"), kMediaErrOutOfRange);
    // In milliseconds a position is the start of its frame.
    media.MediaSetTimeFormat("milliseconds", "mpeg");
    // 1001 ms lands on frame 24, which starts at 23 × 1001/24 ≈ 959.3 ms and is reported as "959".
    // 1002 lies past the length.
    ASSERT_EQ(media.MediaSeek(1001, "mpeg"), 0);
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "959");
    EXPECT_EQ(media.MediaSeek(1002, "mpeg"), kMediaErrOutOfRange);
    EXPECT_EQ(media.MediaSetTimeFormat("seconds", "mpeg"), kMediaErrBadTimeFormat);
    media.MediaSetTimeFormat("frames", "mpeg");

    EXPECT_EQ(media.MediaSetSpeed(2000, "mpeg"), 0);
    // A speed of 0 is rejected with the out-of-range code.
    EXPECT_EQ(media.MediaSetSpeed(0, "mpeg"), kMediaErrOutOfRange);
    EXPECT_EQ(media.MediaPlay("mpeg", "10", ""), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "playing");
    EXPECT_EQ(media.MediaPause("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "paused");
    // Playing from 10 moves the position on, so once paused it is at least 10.
    EXPECT_GE(std::stoi(media.MediaStatusPosition("mpeg")), 10);
    EXPECT_EQ(media.MediaPlay("mpeg repeat", "", ""), 0);
    EXPECT_EQ(media.MediaStop("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "stopped");
    EXPECT_EQ(media.MediaSetWindow("mpeg", 12345), 0);
    EXPECT_EQ(media.MediaPutDestination("mpeg", 0, 0, 352, 240), 0);
    // A to value that is not an integer gives the bad-integer code; an unknown keyword after the
    // alias gives the unrecognized-keyword code.
    EXPECT_EQ(media.MediaPlay("mpeg", "", "x"), kMediaErrBadInteger);
    EXPECT_EQ(media.MediaPlay("mpeg sideways", "", ""), kMediaErrUnrecognizedKeyword);
    EXPECT_EQ(media.MediaClose("mpeg"), 0);
    EXPECT_EQ(media.MediaPause("mpeg"), kMediaErrInvalidDeviceName);
}

}  // namespace
}  // namespace tolvane
