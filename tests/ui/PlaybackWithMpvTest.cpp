// The playback window over the real libmpv player (no video or audio device): frame steps and
// the position bar show exactly the picture asked for. Each shown picture is matched against every
// picture of the stream as ffmpeg decodes it, in display order.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "app/ProgramState.h"
#include "disc/DiscImage.h"
#include "media/MpvPlayer.h"
#include "media/MpvScreenshot.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"
#include "support/Fixtures.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

// Every picture of the stream's video as 32-bit B, G, R, unused, by ffmpeg (each decoded picture
// once, whatever its time stamp says).
std::vector<std::string> DecodedPictures(const std::filesystem::path& file, int width, int height) {
    const std::string command = "ffmpeg -v error -i '" + file.string() +
                                "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -";
    std::vector<std::string> pictures;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return pictures;
    std::string picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                        '\0');
    while (std::fread(picture.data(), 1, picture.size(), pipe) == picture.size())
        pictures.push_back(picture);
    ::pclose(pipe);
    return pictures;
}

// The 1-based number of the decoded picture nearest to the shown one (sum of absolute
// differences of the colour bytes).
int NearestPicture(const ShownPicture& shown, const std::vector<std::string>& decoded) {
    int best = 0;
    std::uint64_t bestDistance = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        std::uint64_t distance = 0;
        for (int y = 0; y < shown.height; ++y) {
            const unsigned char* a =
                shown.bytes.data() + static_cast<std::size_t>(y) * shown.stride;
            const auto* b = reinterpret_cast<const unsigned char*>(decoded[i].data()) +
                            static_cast<std::size_t>(y) * shown.width * 4;
            for (int x = 0; x < shown.width * 4; ++x)
                if (x % 4 != 3) distance += static_cast<std::uint64_t>(std::abs(a[x] - b[x]));
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

// The window over a real player, for one Video-CD stream of 352 × 240.
struct MpvPlayback {
    explicit MpvPlayback(const MpvPlayer::Options& options = {}) : player(options) {}

    PlaybackWindowHost& Play(const std::filesystem::path& file) {
        MakeHost(file.string()).PlayFile(file.string(), false);
        return *host;
    }
    PlaybackWindowHost& PlayTrack(const ImageTrack& track) {
        MakeHost(track.image).PlayTrack(track, false);
        return *host;
    }
    PlaybackWindowHost& MakeHost(const std::string& shownPath) {
        state.CurrentInfo.FilePath = shownPath;
        state.CurrentInfo.FrameWidth = 352;
        state.CurrentInfo.FrameHeight = 240;
        PlaybackEnvironment env;
        env.player = &player;
        env.settings = &settings;
        env.state = &state;
        host = std::make_unique<PlaybackWindowHost>(env, ui);
        return *host;
    }

    test::TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    MpvPlayer player;  // vo=null, ao=null unless told otherwise
    std::unique_ptr<PlaybackWindowHost> host;
};

// The window's position and the picture the player shows, held against the decoded pictures.
struct ShownFrames {
    ShownFrames(PlaybackWindow& shownIn, MpvPlayback& playedBy,
                const std::vector<std::string>& decodedPictures)
        : window(shownIn),
          playback(playedBy),
          decoded(decodedPictures),
          currentFrame(window.findChild<QLabel*>("CurrentFrame")),
          bar(window.findChild<QScrollBar*>("FrameScroll")) {}

    void Click(const char* name) const { window.findChild<QPushButton*>(name)->click(); }
    void ExpectShown(int frame) const {
        EXPECT_EQ(currentFrame->text().toInt(), frame);
        EXPECT_EQ(bar->value(), frame);
        const auto shown = TakeScreenshot(playback.player.Driver());
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->width, 352);
        EXPECT_EQ(NearestPicture(*shown, decoded), frame);
    }

    PlaybackWindow& window;
    MpvPlayback& playback;
    const std::vector<std::string>& decoded;
    QLabel* currentFrame;
    QScrollBar* bar;
};

class PlaybackWithMpvTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PlaybackWithMpvTest, StepsAndThePositionBarShowTheFrameAskedFor) {
    const auto file = test::Fixture(GetParam());
    const std::vector<std::string> decoded = DecodedPictures(file, 352, 240);
    ASSERT_GE(decoded.size(), 30u);
    MpvPlayback playback;
    PlaybackWindowHost& host = playback.Play(file);
    ASSERT_TRUE(host.IsShown());
    PlaybackWindow& window = *host.Window();
    const int total = window.Transport().TotalFrames();
    EXPECT_EQ(total, static_cast<int>(decoded.size()));
    const ShownFrames frames(window, playback, decoded);
    QScrollBar* bar = frames.bar;
    auto click = [&](const char* name) { frames.Click(name); };
    auto expectShown = [&](int frame) { frames.ExpectShown(frame); };

    click("FilePlayStop");
    expectShown(1);
    click("SeekBack1Frame");  // at frame 1: nothing
    expectShown(1);
    for (int f = 2; f <= total; ++f) {
        SCOPED_TRACE(f);
        click("SeekForward1Frame");
        expectShown(f);
    }
    click("SeekForward1Frame");  // past the end: refused, the last frame stays
    expectShown(total);
    for (int f = total - 1; f >= total - 12; --f) {
        SCOPED_TRACE(f);
        click("SeekBack1Frame");
        expectShown(f);
    }
    for (int f : {7, 19, 20, 2, total, 1, total / 2 + 1}) {
        SCOPED_TRACE(f);
        bar->setValue(f);
        expectShown(f);
    }
    // Playing on to the end: the media stands on its last frame, and play starts it again.
    click("FilePlayStart");
    EXPECT_TRUE(window.Transport().IsPlaying());
    host.Close();
    EXPECT_FALSE(host.IsShown());
}

// Three Video-CD streams of 20, 25 and 17 frames in different colours joined by cat: the clock
// and the time stamps start again at each joint. Steps across both joints, seeks into every part
// and the last picture show the picture asked for.
TEST(PlaybackOfAJoinedStream, StepsAndSeeksAreExactAcrossTheJoints) {
    const auto file = test::Fixture("joined-three-parts.mpg");
    const std::vector<std::string> decoded = DecodedPictures(file, 352, 240);
    ASSERT_EQ(decoded.size(), 62u);
    MpvPlayback playback;
    PlaybackWindowHost& host = playback.Play(file);
    ASSERT_TRUE(host.IsShown());
    PlaybackWindow& window = *host.Window();
    EXPECT_EQ(window.Transport().TotalFrames(), 62);
    const ShownFrames frames(window, playback, decoded);
    QScrollBar* bar = frames.bar;
    auto click = [&](const char* name) { frames.Click(name); };
    auto expectShown = [&](int frame) { frames.ExpectShown(frame); };
    click("FilePlayStop");
    expectShown(1);
    for (int f = 2; f <= 62; ++f) {
        SCOPED_TRACE(f);
        click("SeekForward1Frame");
        expectShown(f);
    }
    for (int f : {50, 47, 46, 45, 44, 22, 21, 20, 19}) {
        SCOPED_TRACE(f);
        bar->setValue(f + 1);
        click("SeekBack1Frame");
        expectShown(f);
    }
    for (int f : {5, 21, 33, 46, 55, 62, 1, 45, 20, 30}) {
        SCOPED_TRACE(f);
        bar->setValue(f);
        expectShown(f);
    }
    // Playing from the first part runs on into the second: the position keeps counting.
    bar->setValue(15);
    click("FilePlayStart");
    for (int i = 0; i < 100 && window.findChild<QLabel*>("CurrentFrame")->text().toInt() < 30;
         ++i) {
        QTest::qWait(20);
        window.Transport().RefreshPosition();
    }
    EXPECT_GE(frames.currentFrame->text().toInt(), 30);
    // Repeat at double speed from the last part: playing wraps to the first part, and a pause
    // there stands on the picture the label shows.
    window.findChild<QAction*>("mnuPlaySpeed200")->trigger();
    window.findChild<QAction*>("mnuPlayRepeat")->trigger();
    Q_EMIT bar->sliderMoved(55);  // a drag of the thumb while playing: seeks and plays on
    window.Transport().RefreshPosition();
    EXPECT_GE(frames.currentFrame->text().toInt(), 55);
    int lowest = 62;
    for (int i = 0; i < 200 && lowest >= 20; ++i) {
        QTest::qWait(20);
        window.Transport().RefreshPosition();
        lowest = std::min(lowest, frames.currentFrame->text().toInt());
    }
    EXPECT_LT(lowest, 20);
    click("FilePlayPause");
    // The pause may catch the wrap after the player has gone back to the start (the position
    // already reads it) and before it has put up its first picture there, which it then does
    // while paused. A pause that stands on any other picture never matches.
    SCOPED_TRACE("paused after the wrap");
    const int label = frames.currentFrame->text().toInt();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = TakeScreenshot(playback.player.Driver());
            return shown && NearestPicture(*shown, decoded) == label;
        },
        5000));
    expectShown(label);
    host.Close();
}

// The track of a Video-CD image made by vcdimager, played from the image through the window
// (nothing written): the window counts the stream's frames, and steps and seeks show the pictures
// asked for.
TEST(PlaybackOfADiscTrack, StepsAndSeeksShowTheStreamsPictures) {
    if (std::system("command -v vcdimager >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vcdimager";
    const auto file = test::Fixture("mplex-vcd.mpg");
    const std::vector<std::string> decoded = DecodedPictures(file, 352, 240);
    ASSERT_EQ(decoded.size(), 60u);
    MpvPlayback playback;
    const std::string command = "cd '" + playback.dir.path().string() +
                                "' && vcdimager -t vcd2 -c disc.cue -b disc.bin '" + file.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const DiscImage image = ReadDiscImage((playback.dir / "disc.cue").string());
    ASSERT_NE(image.Track(2), nullptr);
    const auto before = test::FolderListing(playback.dir.path());
    PlaybackWindowHost& host =
        playback.PlayTrack({(playback.dir / "disc.cue").string(), *image.Track(2)});
    ASSERT_TRUE(host.IsShown());
    PlaybackWindow& window = *host.Window();
    EXPECT_EQ(window.Transport().TotalFrames(), 60);
    const ShownFrames frames(window, playback, decoded);
    QScrollBar* bar = frames.bar;
    auto click = [&](const char* name) { frames.Click(name); };
    auto expectShown = [&](int frame) { frames.ExpectShown(frame); };
    click("FilePlayStop");
    expectShown(1);
    for (int f = 2; f <= 5; ++f) {
        SCOPED_TRACE(f);
        click("SeekForward1Frame");
        expectShown(f);
    }
    for (int f : {31, 60, 17}) {
        SCOPED_TRACE(f);
        bar->setValue(f);
        expectShown(f);
    }
    click("SeekBack1Frame");
    expectShown(16);
    host.Close();
    // Only the window's settings were written.
    std::filesystem::remove(playback.dir / "tolvane.ini");
    EXPECT_EQ(test::FolderListing(playback.dir.path()), before);
}

// ffmpeg's Video-CD stream (I and P pictures), mplex's (open GOPs with B pictures) and ffmpeg's
// with B pictures.
INSTANTIATE_TEST_SUITE_P(VideoCdFixtures, PlaybackWithMpvTest,
                         ::testing::Values("ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg",
                                           "ffmpeg-bframes-vcd.mpg"));

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// A video output that cannot be made (no such device here): the window still loads, plays and
// steps, and shows the positions.
TEST(PlaybackWithoutVideoOutput, TheWindowStillShowsPositions) {
    MpvPlayer::Options options;
    options.videoOutput = "drm";
    options.extraOptions = {{"drm-device", "/nonexistent/card"}};
    MpvPlayback playback(options);
    PlaybackWindowHost& host = playback.Play(test::Fixture("mplex-vcd.mpg"));
    ASSERT_TRUE(host.IsShown());
    EXPECT_FALSE(playback.player.HasVideoOutput());
    PlaybackWindow& window = *host.Window();
    auto* currentFrame = window.findChild<QLabel*>("CurrentFrame");
    EXPECT_EQ(window.Transport().TotalFrames(), 60);
    window.findChild<QPushButton*>("FilePlayStop")->click();
    EXPECT_EQ(currentFrame->text(), "1");
    for (int f = 2; f <= 5; ++f) {
        window.findChild<QPushButton*>("SeekForward1Frame")->click();
        EXPECT_EQ(currentFrame->text().toInt(), f);
    }
    window.findChild<QScrollBar*>("FrameScroll")->setValue(40);
    EXPECT_EQ(currentFrame->text(), "40");
    window.findChild<QPushButton*>("FilePlayStart")->click();
    window.Transport().RefreshPosition();
    EXPECT_GE(currentFrame->text().toInt(), 40);
    host.Close();
}

}  // namespace
}  // namespace tolvane
