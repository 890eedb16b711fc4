#include "media/MpvMediaService.h"

#include <gtest/gtest.h>

#include "media/MediaCommands.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using namespace test;

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

TEST(MpvMediaService, ReportsTheExactLengthInFramesAndMilliseconds) {
    struct Case {
        const char* file;
        const char* frames;
        const char* ms;
    } cases[] = {{"ffmpeg-ntsc-vcd.mpg", "60", "2002"}, {"mplex-vcd.mpg", "60", "2002"},
                 {"film-23976-mono.mpg", "24", "1001"}, {"pal-25.mpg", "25", "1000"},
                 {"video-only.mpg", "30", "1001"}};
    MpvMediaService service;
    MediaCommands media(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        media.MediaClose("mpeg");
        ASSERT_EQ(media.MediaOpen(Fixture(c.file).string(), "mpeg"), 0);
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.ms);  // milliseconds until told otherwise
        EXPECT_EQ(media.MediaSetTimeFormat("frames", "mpeg"), 0);
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.frames);
        EXPECT_EQ(media.MediaStatusTimeFormat("mpeg"), "frames");
        EXPECT_EQ(media.MediaStatusPosition("mpeg"), "1");
        EXPECT_EQ(media.MediaStatus("status mpeg mode"), "stopped");
        EXPECT_EQ(media.MediaSetTimeFormat("ms", "mpeg"), 0);
        EXPECT_EQ(media.MediaStatusLength("mpeg"), c.ms);
        EXPECT_EQ(media.MediaClose("mpeg"), 0);
    }
}

TEST(MpvMediaService, OpensOnlyMpegVideoAndGivesErrorCodesAndTexts) {
    TempDir dir;
    WriteBytes(dir / "picture.mpg", "\x89PNG\r\n\x1a\n" + std::string(200, 'x'));
    std::string random;
    for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
    WriteBytes(dir / "random.mpg", random);
    WriteBytes(dir / "empty.mpg", "");
    struct Case {
        std::filesystem::path path;
        std::int32_t code;
    } cases[] = {{dir / "missing.mpg", kMediaErrFileNotFound}, {dir / "picture.mpg", kMediaErrInvalidFile},
                 {dir / "random.mpg", kMediaErrInvalidFile},   {dir / "empty.mpg", kMediaErrInvalidFile},
                 {dir.path(), kMediaErrInvalidFile},           {Fixture("audio-only.mpg"), kMediaErrInvalidFile}};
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
    EXPECT_EQ(media.MediaOpen(Fixture("mplex-vcd.mpg").string(), "a"), kMediaErrDuplicateAlias);
    EXPECT_EQ(media.MediaSetTimeFormat("frames", "a"), 0);
    EXPECT_EQ(media.MediaSetTimeFormat("seconds", "b"), kMediaErrBadTimeFormat);
    EXPECT_EQ(media.MediaStatusLength("a"), "25");
    EXPECT_EQ(media.MediaStatusLength("b"), "2002");
    EXPECT_EQ(media.MediaClose("a"), 0);
    EXPECT_EQ(media.MediaStatusLength("b"), "2002");
    EXPECT_EQ(media.MediaStatus("status b volume"), "Error:259");
    EXPECT_EQ(media.MediaStatus("rewind b"), "Error:261");
    std::string reply;
    EXPECT_EQ(SendMediaCommand(service, "open " + Quoted(Fixture("mplex-vcd.mpg")) + " alias $HOME", reply), 0);
    EXPECT_EQ(media.MediaStatusLength("$home"), "2002");
    // A file name may hold double quotes (and a quote before a blank) on this system.
    const auto quoted = dir / "say \"hi\" now.mpg";
    std::filesystem::copy_file(Fixture("mplex-vcd.mpg"), quoted);
    EXPECT_EQ(media.MediaOpen(quoted.string(), "q"), 0);
    EXPECT_EQ(media.MediaStatusLength("q"), "2002");
}

TEST(MpvMediaService, SeeksExactlyToEveryFrame) {
    MpvMediaService service;
    MediaCommands media(service);
    // In milliseconds a position is the start of its frame; the length itself is the last frame.
    const std::pair<const char*, const char*> cases[] = {
        {"ffmpeg-ntsc-vcd.mpg", "1001"}, {"mplex-vcd.mpg", "1001"}, {"film-23976-mono.mpg", "959"}};
    for (const auto& [file, at1001ms] : cases) {
        SCOPED_TRACE(file);
        ASSERT_EQ(media.MediaOpen(Fixture(file).string(), "mpeg"), 0);
        media.MediaSetTimeFormat("frames", "mpeg");
        const int length = std::stoi(media.MediaStatusLength("mpeg"));
        // Backwards from the end, then forwards: every seek lands on its own frame.
        for (int f = length; f >= 1; f -= 7) {
            ASSERT_EQ(media.MediaSeek(f, "mpeg"), 0);
            EXPECT_EQ(media.MediaStatusPosition("mpeg"), std::to_string(f));
        }
        for (int f = 1; f <= length; ++f) {
            ASSERT_EQ(media.MediaSeek(f, "mpeg"), 0);
            EXPECT_EQ(media.MediaStatusPosition("mpeg"), std::to_string(f));
        }
        EXPECT_EQ(media.MediaSeek(length + 1, "mpeg"), kMediaErrOutOfRange);
        media.MediaSetTimeFormat("milliseconds", "mpeg");
        media.MediaSeek(1001, "mpeg");
        EXPECT_EQ(media.MediaStatusPosition("mpeg"), at1001ms);
        EXPECT_EQ(media.MediaClose("mpeg"), 0);
    }
}

TEST(MpvMediaService, PlaysPausesAndSetsTheSpeed) {
    MpvMediaService service;
    MediaCommands media(service);
    ASSERT_EQ(media.MediaOpen(Fixture("mplex-vcd.mpg").string(), "mpeg"), 0);
    media.MediaSetTimeFormat("frames", "mpeg");
    EXPECT_EQ(media.MediaSetSpeed(2000, "mpeg"), 0);
    EXPECT_EQ(media.MediaSetSpeed(0, "mpeg"), kMediaErrOutOfRange);
    EXPECT_EQ(media.MediaPlay("mpeg", "50", ""), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "playing");
    EXPECT_EQ(media.MediaPause("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "paused");
    EXPECT_GE(std::stoi(media.MediaStatusPosition("mpeg")), 50);
    EXPECT_EQ(media.MediaPlay("mpeg repeat", "", ""), 0);
    EXPECT_EQ(media.MediaStop("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "stopped");
    EXPECT_EQ(media.MediaPutDestination("mpeg", 0, 0, 352, 240), 0);
    EXPECT_EQ(media.MediaPlay("mpeg", "", "x"), kMediaErrBadInteger);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

TEST(MpvMediaService, FullScreenWindowAndItsEndAndTheSameWindowHandleAgain) {
    MpvMediaService service;
    MediaCommands media(service);
    ASSERT_EQ(media.MediaOpen(test::Fixture("mplex-vcd.mpg").string(), "mpeg"), 0);
    media.MediaSetTimeFormat("frames", "mpeg");
    EXPECT_FALSE(service.MakeWindowTopmost(MpvMediaService::kFullScreenTitle));  // no player yet
    EXPECT_EQ(media.MediaSetWindow("mpeg", 12345), 0);
    EXPECT_EQ(media.MediaSeek(30, "mpeg"), 0);
    EXPECT_EQ(media.MediaPlay("mpeg fullscreen", "", ""), 0);
    EXPECT_TRUE(service.MakeWindowTopmost("ActiveMovie Window"));
    EXPECT_FALSE(service.MakeWindowTopmost("Another Window"));
    // Esc or a double-click: the picture goes back to its window, the media plays on.
    service.EndFullScreen("mpeg");
    EXPECT_FALSE(service.MakeWindowTopmost("ActiveMovie Window"));
    EXPECT_GE(std::stoi(media.MediaStatusPosition("mpeg")), 30);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "playing");
    // The window handle the player already has changes nothing, and the position stays exact.
    media.MediaPause("mpeg");
    EXPECT_EQ(media.MediaSeek(17, "mpeg"), 0);
    EXPECT_EQ(media.MediaSetWindow("mpeg", 12345), 0);
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "17");
    EXPECT_EQ(media.MediaSeek(17, "mpeg"), 0);  // the frame shown: no seek needed
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "17");
    EXPECT_EQ(media.MediaClose("mpeg"), 0);
}

}  // namespace
}  // namespace tolvane
