// The libmpv player through its typed calls: exact seeks and steps on streams of both muxers and
// of two frame rates, the play states and the speed, and the full-screen window. Drives the real
// player (slow, and sensitive to a loaded machine).
#include <gtest/gtest.h>

#include <cstdlib>

#include "disc/DiscImage.h"
#include "media/MpvPlayer.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using test::Fixture;

TEST(MpvPlayer, OpensGivesItsLengthAndRefusesWhatItCannotPlay) {
    MpvPlayer player;
    EXPECT_FALSE(player.SeekToFrame(1));  // nothing open
    EXPECT_EQ(player.Open(Fixture("film-23976-mono.mpg").string()), MediaOpenResult::Opened);
    const MediaLength length = player.Length();
    EXPECT_EQ(length.frames, 24);
    EXPECT_EQ(length.milliseconds, 1001);
    EXPECT_NEAR(length.FramesPerSecond(), 23.976, 0.001);
    EXPECT_EQ(player.Open(Fixture("audio-only.mpg").string()), MediaOpenResult::NotPlayable);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.Open(Fixture("no-such.mpg").string()), MediaOpenResult::NotFound);
    EXPECT_EQ(player.Length().frames, 0);
}

TEST(MpvPlayer, SeeksAndStepsExactlyToEveryFrame) {
    MpvPlayer player;
    for (const char* file : {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg", "film-23976-mono.mpg"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(player.Open(Fixture(file).string()), MediaOpenResult::Opened);
        const std::int64_t length = player.Length().frames;
        // Backwards from the end, then forwards: every seek lands on its own frame.
        for (std::int64_t f = length; f >= 1; f -= 7) {
            ASSERT_TRUE(player.SeekToFrame(f));
            EXPECT_EQ(player.Position(), f);
        }
        for (std::int64_t f = 1; f <= length; ++f) {
            ASSERT_TRUE(player.SeekToFrame(f));
            EXPECT_EQ(player.Position(), f);
        }
        EXPECT_FALSE(player.SeekToFrame(length + 1));
        EXPECT_FALSE(player.SeekToFrame(0));
        EXPECT_EQ(player.Position(), length);
        // Steps: back and forth, and never past either end.
        EXPECT_FALSE(player.Step(1));
        ASSERT_TRUE(player.Step(-1));
        EXPECT_EQ(player.Position(), length - 1);
        ASSERT_TRUE(player.Step(-5));
        EXPECT_EQ(player.Position(), length - 6);
        ASSERT_TRUE(player.SeekToFrame(1));
        EXPECT_FALSE(player.Step(-1));
        ASSERT_TRUE(player.Step(1));
        EXPECT_EQ(player.Position(), 2);
        EXPECT_EQ(player.State(), PlayerState::Paused);
    }
}

TEST(MpvPlayer, PlaysPausesStopsAndSetsTheSpeed) {
    MpvPlayer player;
    ASSERT_EQ(player.Open(Fixture("mplex-vcd.mpg").string()), MediaOpenResult::Opened);
    EXPECT_TRUE(player.SetSpeed(2000));
    EXPECT_FALSE(player.SetSpeed(kSlowestSpeed - 1));
    EXPECT_FALSE(player.SetSpeed(kFastestSpeed + 1));
    PlayRequest from50;
    from50.from = 50;
    EXPECT_TRUE(player.Play(from50));
    EXPECT_EQ(player.State(), PlayerState::Playing);
    EXPECT_TRUE(player.Pause());
    EXPECT_EQ(player.State(), PlayerState::Paused);
    EXPECT_GE(player.Position(), 50);
    PlayRequest beyond;
    beyond.from = 61;
    EXPECT_FALSE(player.Play(beyond));
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(player.State(), PlayerState::Stopped);
    // Played to its end the media stops on its last frame; playing again starts at the first.
    ASSERT_TRUE(player.SeekToFrame(60));
    EXPECT_TRUE(player.Play({}));
    EXPECT_LE(player.Position(), 30);
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.Play({}));
}

TEST(MpvPlayer, FullScreenWindowAndItsEndAndTheSameWindowHandleAgain) {
    MpvPlayer player;
    ASSERT_EQ(player.Open(Fixture("mplex-vcd.mpg").string()), MediaOpenResult::Opened);
    EXPECT_FALSE(player.MakeWindowTopmost(kFullScreenWindowTitle));  // no player yet
    player.SetWindow(12345);
    ASSERT_TRUE(player.SeekToFrame(30));
    PlayRequest fullScreen;
    fullScreen.fullScreen = true;
    EXPECT_TRUE(player.Play(fullScreen));
    EXPECT_TRUE(player.MakeWindowTopmost("ActiveMovie Window"));
    EXPECT_FALSE(player.MakeWindowTopmost("Another Window"));
    // Esc or a double-click: the picture goes back to its window, the media plays on.
    EXPECT_TRUE(player.EndFullScreen());
    EXPECT_FALSE(player.EndFullScreen());
    EXPECT_FALSE(player.MakeWindowTopmost("ActiveMovie Window"));
    EXPECT_GE(player.Position(), 30);
    EXPECT_EQ(player.State(), PlayerState::Playing);
    // The window handle the player already has changes nothing, and the position stays exact.
    player.Pause();
    ASSERT_TRUE(player.SeekToFrame(17));
    player.SetWindow(12345);
    EXPECT_EQ(player.Position(), 17);
    ASSERT_TRUE(player.SeekToFrame(17));  // the frame shown: no seek needed
    EXPECT_EQ(player.Position(), 17);
}

// A track of a Video-CD image made by vcdimager plays straight from the image: the length, exact
// seeks and steps are those of the stream fed to vcdimager, and playing runs on.
TEST(MpvPlayer, PlaysADiscImageTrackInPlace) {
    if (std::system("command -v vcdimager >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vcdimager";
    test::TempDir dir;
    const std::string command = "cd '" + dir.path().string() +
                                "' && vcdimager -t vcd2 -c two.cue -b two.bin '" +
                                Fixture("ffmpeg-ntsc-vcd.mpg").string() + "' '" +
                                Fixture("mplex-vcd.mpg").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const DiscImage image = ReadDiscImage((dir.path() / "two.cue").string());
    ASSERT_TRUE(image.Ok()) << image.error;
    MpvPlayer player;
    for (const auto& [number, stream] :
         {std::pair{2, "ffmpeg-ntsc-vcd.mpg"}, std::pair{3, "mplex-vcd.mpg"}}) {
        SCOPED_TRACE(stream);
        ASSERT_EQ(player.Open(Fixture(stream).string()), MediaOpenResult::Opened);
        const MediaLength fed = player.Length();
        const DiscTrack* track = image.Track(number);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(player.OpenTrack(track->file, track->extent), MediaOpenResult::Opened);
        EXPECT_EQ(player.Length().frames, fed.frames);
        EXPECT_EQ(player.Length().milliseconds, fed.milliseconds);
        const std::int64_t length = fed.frames;
        for (const std::int64_t f : {length, length / 2, std::int64_t{1}, length - 1}) {
            ASSERT_TRUE(player.SeekToFrame(f));
            EXPECT_EQ(player.Position(), f);
        }
        ASSERT_TRUE(player.Step(-3));
        EXPECT_EQ(player.Position(), length - 4);
        PlayRequest from10;
        from10.from = 10;
        EXPECT_TRUE(player.Play(from10));
        EXPECT_EQ(player.State(), PlayerState::Playing);
        EXPECT_TRUE(player.Pause());
        EXPECT_GE(player.Position(), 10);
    }
    // The data track holds no MPEG video to play.
    const DiscTrack* data = image.Track(1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(player.OpenTrack(data->file, data->extent), MediaOpenResult::NotPlayable);
    EXPECT_EQ(player.OpenTrack((dir.path() / "none.bin").string(), data->extent),
              MediaOpenResult::NotFound);
}

}  // namespace
}  // namespace tolvane
