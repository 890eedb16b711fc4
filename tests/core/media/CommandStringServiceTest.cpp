// The command strings carried out over a player: each string reaches the player as the typed call
// it names, positions of the time format milliseconds become frames and back, and what the player
// refuses comes back as the service's error code.
#include <gtest/gtest.h>

#include "media/CommandStringService.h"
#include "media/MediaCommands.h"
#include "support/FakePlayer.h"

namespace tolvane {
namespace {

using test::FakePlayer;

// Each open calls the factory, which builds a fresh FakePlayer; the service owns it through the
// unique_ptr, and made keeps only a raw pointer for the checks. Made is declared first, so it
// already exists when the factory pushes into it.
class CommandStringServiceTest : public ::testing::Test {
  protected:
    // The players the service made, by the order of their opens.
    std::vector<FakePlayer*> made;
    CommandStringService service{[this]() -> std::unique_ptr<Player> {
        auto player = std::make_unique<FakePlayer>();
        // Status reports the 60 as the length in frames and the 2002 as the length in
        // milliseconds.
        player->length = {60, 2002, 30000, 1001};
        // Opening these paths makes the player refuse with these results; the second test expects
        // kMediaErrFileNotFound and kMediaErrInvalidFile for them.
        player->refusedFiles["/no/such.mpg"] = MediaOpenResult::NotFound;
        player->refusedFiles["/a/picture.mpg"] = MediaOpenResult::NotPlayable;
        made.push_back(player.get());
        return player;
    }};
    // MediaCommands holds the service it is given, so it is declared after service and is built
    // after it.
    MediaCommands media{service};
};

TEST_F(CommandStringServiceTest, EachCommandReachesThePlayerAsItsTypedCall) {
    // The alias is given as "MPEG", but later commands use "mpeg" and PlayerOf("mpeg") still finds
    // the player.
    ASSERT_EQ(media.MediaOpen("/video/a b.mpg", "MPEG"), 0);
    FakePlayer& player = *made.back();
    EXPECT_EQ(player.path, "/video/a b.mpg");
    EXPECT_EQ(service.PlayerOf("mpeg"), &player);

    EXPECT_EQ(media.MediaStatusLength("mpeg"), "2002");  // milliseconds until told otherwise
    ASSERT_EQ(media.MediaSeek(1001, "mpeg"), 0);
    // In milliseconds 1001 maps to the frame that starts there. A frame lasts 2002/60 ≈ 33.37 ms,
    // and 1001/33.37 = 30 whole frames, so this is the player's frame 31.
    EXPECT_EQ(player.position, 31);  // the frame shown at 1.001 s
    // Going back the other way, frame 31 starts at 30 × 2002/60 = 1001 ms.
    EXPECT_EQ(media.MediaStatusPosition("mpeg"), "1001");
    EXPECT_EQ(media.MediaSeek(2003, "mpeg"), kMediaErrOutOfRange);
    media.MediaSetTimeFormat("frames", "mpeg");
    EXPECT_EQ(media.MediaStatusLength("mpeg"), "60");
    // In frames, seek 0 lands on the player's frame 1.
    ASSERT_EQ(media.MediaSeek(0, "mpeg"), 0);  // frame 0 is the first
    EXPECT_EQ(player.position, 1);
    EXPECT_EQ(media.MediaSeek(61, "mpeg"), kMediaErrOutOfRange);
    // A command that succeeds and is not a status query gives an empty reply. "To end" lands on
    // the last of the 60 frames.
    EXPECT_EQ(media.MediaStatus("seek mpeg to end"), "");
    EXPECT_EQ(player.position, 60);

    // Keywords written after the alias are carried into the command string and reach the player as
    // its repeat and fullScreen flags.
    EXPECT_EQ(media.MediaPlay("mpeg repeat fullscreen", "10", ""), 0);
    EXPECT_EQ(player.position, 10);
    EXPECT_TRUE(player.repeat);
    EXPECT_TRUE(player.fullScreen);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "playing");
    EXPECT_EQ(media.MediaPause("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "paused");
    EXPECT_EQ(media.MediaStop("mpeg"), 0);
    EXPECT_EQ(media.MediaStatus("status mpeg mode"), "stopped");

    EXPECT_EQ(media.MediaSetSpeed(1500, "mpeg"), 0);
    EXPECT_EQ(player.speed, 1500);
    // 5 is outside the accepted speeds and gives the out-of-range code.
    EXPECT_EQ(media.MediaSetSpeed(5, "mpeg"), kMediaErrOutOfRange);
    // A speed the player itself refuses also becomes kMediaErrOutOfRange, and the earlier speed
    // stays in place.
    player.refusedSpeeds = {2000};
    EXPECT_EQ(media.MediaSetSpeed(2000, "mpeg"), kMediaErrOutOfRange);
    EXPECT_EQ(player.speed, 1500);
    EXPECT_EQ(media.MediaSetWindow("mpeg", 77), 0);
    EXPECT_EQ(player.window, 77);
    EXPECT_EQ(media.MediaPutDestination("mpeg", 0, 0, 352, 240), 0);

    // Closing removes the alias, so a later command on it gives the invalid device name code.
    EXPECT_EQ(media.MediaClose("mpeg"), 0);
    EXPECT_EQ(service.PlayerOf("mpeg"), nullptr);
    EXPECT_EQ(media.MediaPause("mpeg"), kMediaErrInvalidDeviceName);
}

// Raw strings go through SendMediaCommand, and each failure's reply must equal the service's
// ErrorText for the same code.
TEST_F(CommandStringServiceTest, RefusalsAndMalformedCommandsGiveTheirCodes) {
    struct Case {
        std::string command;
        std::int32_t code;
    } cases[] = {
        {"open \"/no/such.mpg\" alias x", kMediaErrFileNotFound},
        {"open \"/a/picture.mpg\" alias x", kMediaErrInvalidFile},
        {"open \"/v.mpg\" alias mpeg", kMediaErrDuplicateAlias},
        {"open \"/v.mpg\" alias y sideways", kMediaErrUnrecognizedKeyword},
        {"rewind mpeg", kMediaErrUnrecognizedCommand},
        {"pause", kMediaErrMissingParameter},
        {"pause other", kMediaErrInvalidDeviceName},
        {"play mpeg from x", kMediaErrBadInteger},
        {"play mpeg sideways", kMediaErrUnrecognizedKeyword},
        {"seek mpeg", kMediaErrMissingParameter},
        {"set mpeg time format seconds", kMediaErrBadTimeFormat},
        {"set mpeg speed fast", kMediaErrBadInteger},
        {"window mpeg handle x", kMediaErrBadInteger},
        {"put mpeg destination at 0 0 x 1", kMediaErrBadInteger},
        {"status mpeg volume", kMediaErrUnrecognizedKeyword},
        {"status mpeg", kMediaErrMissingParameter},
    };
    // "/v.mpg" is not in refusedFiles, so it opens. That gives the duplicate-alias case and the
    // per-device cases an open "mpeg".
    ASSERT_EQ(media.MediaOpen("/v.mpg", "mpeg"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string reply;
        EXPECT_EQ(SendMediaCommand(service, c.command, reply), c.code);
        EXPECT_EQ(reply, *service.ErrorText(c.code));
    }
    EXPECT_EQ(made.size(), 3u);  // the opens that reached a player
}

}  // namespace
}  // namespace tolvane
