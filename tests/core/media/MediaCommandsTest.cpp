/*
 * Drives MediaCommands over a FakeMediaService that records every command string it receives and
 * replies from canned answers. The first test checks the exact string each wrapper builds, one per
 * call and in call order. The second checks that an empty command is refused before any string is
 * sent. The third checks how a failing code becomes "Error:" plus the code, "0", the service's
 * error text, or a fixed fallback text.
 */
#include <gtest/gtest.h>

#include "media/MediaCommands.h"
#include "support/FakeMediaService.h"

namespace tolvane {
namespace {

using test::FakeMediaService;

TEST(MediaCommands, BuildTheExactCommandStrings) {
    FakeMediaService service;
    MediaCommands media(service);
    // The path is placed inside double quotes, with its backslash and blank kept exactly as given.
    media.MediaOpen("C:\\a b.mpg", "mpeg");
    media.MediaClose("mpeg");
    media.MediaPlay("mpeg", "10", "");
    media.MediaPlay("mpeg", "", "20");
    media.MediaPlay("mpeg", "10", "20");
    media.MediaPlay("mpeg", "", "");
    // Text after the alias is copied verbatim, so extra keywords ride along with it.
    media.MediaPlay("mpeg repeat fullscreen", "", "");
    media.MediaPause("mpeg");
    media.MediaStop("mpeg");
    media.MediaResume("mpeg");
    media.MediaSeek(1, "mpeg");
    // A negative position is passed through unchanged; these strings are built without any range
    // check.
    media.MediaSeek(-5, "mpeg");
    media.MediaSetTimeFormat("frames", "mpeg");
    media.MediaSetSpeed(1000, "mpeg");
    // The window handle is written as a decimal integer.
    media.MediaSetWindow("mpeg", 88080386);
    media.MediaPutDestination("mpeg", 0, 0, 352, 240);
    media.MediaStatusLength("mpeg");
    media.MediaStatusPosition("mpeg");
    media.MediaStatusMediaPresent("mpeg");
    media.MediaStatusTimeFormat("mpeg");
    media.MediaStatusNumberOfTracks("mpeg");
    media.MediaStatusCurrentTrack("mpeg");
    media.MediaStatusPositionTrack("mpeg", "1");
    EXPECT_EQ(service.commands, (std::vector<std::string>{
                                    "open \"C:\\a b.mpg\" alias mpeg",
                                    "close mpeg",
                                    "play mpeg from 10",
                                    "play mpeg to 20",
                                    "play mpeg from 10 to 20",
                                    "play mpeg",
                                    "play mpeg repeat fullscreen",
                                    "pause mpeg",
                                    "stop mpeg",
                                    "resume mpeg",
                                    "seek mpeg to 1",
                                    "seek mpeg to -5",
                                    "set mpeg time format frames",
                                    "set mpeg speed 1000",
                                    "window mpeg handle 88080386",
                                    "put mpeg destination at 0 0 352 240",
                                    "status mpeg length",
                                    "status mpeg position",
                                    "status mpeg media present",
                                    "status mpeg time format",
                                    "status mpeg number of tracks",
                                    "status mpeg current track",
                                    "status mpeg position track 1",
                                }));
}

TEST(MediaCommands, EmptyCommandNeverReachesTheService) {
    FakeMediaService service;
    std::string reply;
    // The result is -1 rather than a service code, and the reply is a fixed text.
    EXPECT_EQ(SendMediaCommand(service, "", reply), -1);
    EXPECT_EQ(reply, "コマンド文字列が指定されていません");
    EXPECT_TRUE(service.commands.empty());
}

TEST(MediaCommands, FailuresGiveTheErrorTextOrTheFixedText) {
    FakeMediaService service;
    // Each answer maps a command string to a pair of code and reply text.
    service.answers["status mpeg length"] = {263, ""};
    service.answers["status mpeg position"] = {263, ""};
    service.answers["status mpeg mode"] = {0, std::string("playing\0junk", 12)};
    service.answers["bad"] = {277, ""};
    service.errorTexts[263] = "指定されたデバイスは開いていません。";
    MediaCommands media(service);
    // On a nonzero code MediaStatus gives "Error:" plus the code, and LastMediaReply holds the
    // errorTexts entry for that code.
    EXPECT_EQ(media.MediaStatus("status mpeg length"), "Error:263");
    EXPECT_EQ(media.LastMediaReply(), "指定されたデバイスは開いていません。");
    // The length and position wrappers give "0" on failure rather than "Error:".
    EXPECT_EQ(media.MediaStatusLength("mpeg"), "0");
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "0");
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "playing");  // up to the first NUL
    std::string reply;
    // Code 277 has no entry in errorTexts, so the reply falls back to the fixed text.
    EXPECT_EQ(SendMediaCommand(service, "bad", reply), 277);
    EXPECT_EQ(reply, "Error (文字列が取れません)");
}

}  // namespace
}  // namespace tolvane
