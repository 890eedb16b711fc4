#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "analysis/FrameCount.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The walk gives exactly what the program's media service answers, failures included.
TEST(FrameCount, TheWalkCountsAsTheMediaServiceAnswers) {
    TempDir dir;
    WriteBytes(dir / "junk.bin", std::string(5000, '\x42'));
    std::vector<std::string> paths;
    for (const char* name : {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg", "film-23976-mono.mpg",
                             "pal-25.mpg", "video-only.mpg", "audio-only.mpg", "mpeg2-bframes.mpg"})
        paths.push_back(Fixture(name).string());
    paths.push_back((dir / "junk.bin").string());
    paths.push_back((dir / "missing.mpg").string());
    paths.push_back(dir.path().string());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MpvMediaService service;
        MediaCommands media(service);
        const FrameCount asked = CountFramesWithMedia(path, media);
        EXPECT_EQ(CountFramesByWalk(path, nullptr), asked);
        EXPECT_EQ(CountFramesByWalk(path, nullptr, kMinimumWalkBlockSize), asked);
    }
    MpvMediaService service;
    MediaCommands media(service);
    const FrameCount film = CountFramesWithMedia(Fixture("film-23976-mono.mpg").string(), media);
    EXPECT_EQ(film.result, FrameCount::Result::Counted);
    EXPECT_EQ(film.frames, 24);
    EXPECT_EQ(film.playTimeMs, 1001);
}

// An observer that answers from a function and keeps what it was told.
struct Recorder : ProgressObserver {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    std::function<bool()> answer = [] { return true; };
    bool Progressed(std::uint64_t done, std::uint64_t total) override {
        told.emplace_back(done, total);
        return answer();
    }
};

TEST(FrameCount, TheWalkTellsItsProgressByBlocksAndStopsAtOnce) {
    constexpr std::size_t kBlock = 4096;
    const std::string path = Fixture("mplex-vcd.mpg").string();
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));

    Recorder all;
    const FrameCount whole = CountFramesByWalk(path, &all, kBlock);
    EXPECT_EQ(whole, CountFramesByWalk(path, nullptr));
    // Packets passed over by their lengths are not read, so some steps are longer than a block.
    ASSERT_GE(all.told.size(), size / kBlock / 2);
    EXPECT_GT(all.told.back().first, size - size / 10);
    EXPECT_EQ(all.told.front().first, 0u);
    for (std::size_t i = 1; i < all.told.size(); ++i) {
        EXPECT_GE(all.told[i].first, all.told[i - 1].first + kBlock);
        EXPECT_LT(all.told[i].first, size);
        EXPECT_EQ(all.told[i].second, size);
    }

    Recorder stopping;
    stopping.answer = [&stopping] { return stopping.told.size() < 3; };
    const FrameCount stopped = CountFramesByWalk(path, &stopping, kBlock);
    EXPECT_EQ(stopped.result, FrameCount::Result::Stopped);
    EXPECT_EQ(stopped.frames, 0);
    EXPECT_EQ(stopped.playTimeMs, 0);
    EXPECT_EQ(stopping.told.size(), 3u);  // not asked again after the stop
}

// A file that changes, is replaced or vanishes while it is walked is not counted: the numbers of
// the walk would describe no file that is there now.
TEST(FrameCount, AFileChangedDuringTheWalkIsNotCounted) {
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
    } cases[] = {
        {"grown", [&](const auto& p) { WriteBytes(p, original + original); }},
        {"removed", [](const auto& p) { std::filesystem::remove(p); }},
        {"replaced",
         [&](const auto& p) {
             WriteBytes(p.string() + ".new", original);
             std::filesystem::rename(p.string() + ".new", p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir / "clip.mpg";
        WriteBytes(path, original);
        Recorder changer;
        changer.answer = [&] {
            if (changer.told.size() == 2) c.change(path);
            return true;
        };
        const FrameCount count = CountFramesByWalk(path.string(), &changer, 4096);
        EXPECT_EQ(count.result, FrameCount::Result::Failed);
        EXPECT_EQ(count.frames, 0);
    }
}

// A disc image's track walked in place counts as its extracted stream is counted; the progress is
// told against the most its sectors can hold, and a stop or a change of the file gives no count.
// The fixture's .DAT file stands for an image: its sectors behind the 44-byte header are a track.
TEST(FrameCount, ATrackWalkedInPlaceCountsAsItsExtractedStream) {
    const std::string dat = ReadBytes(Fixture("ffmpeg-ntsc-vcd.DAT"));
    const FileExtent extent{45, static_cast<std::int64_t>(dat.size())};
    const std::uint64_t most = (dat.size() - 44) / 2352 * 2324;
    const FrameCount expected = CountFramesByWalk(Fixture("ffmpeg-ntsc-vcd.mpg").string(), nullptr);
    ASSERT_EQ(expected.frames, 60);

    TempDir dir;
    const auto path = dir / "disc.bin";
    WriteBytes(path, dat);
    Recorder all;
    EXPECT_EQ(CountTrackFramesByWalk(path.string(), extent, &all, 4096), expected);
    ASSERT_GE(all.told.size(), 2u);
    for (const auto& [done, total] : all.told) {
        EXPECT_EQ(total, most);
        EXPECT_LE(done, total);
    }

    Recorder stopping;
    stopping.answer = [&stopping] { return stopping.told.size() < 2; };
    EXPECT_EQ(CountTrackFramesByWalk(path.string(), extent, &stopping, 4096).result,
              FrameCount::Result::Stopped);

    Recorder changer;
    changer.answer = [&] {
        if (changer.told.size() == 2) WriteBytes(path, dat + dat);
        return true;
    };
    EXPECT_EQ(CountTrackFramesByWalk(path.string(), extent, &changer, 4096).result,
              FrameCount::Result::Failed);
    EXPECT_EQ(CountTrackFramesByWalk((dir / "missing.bin").string(), extent, nullptr).result,
              FrameCount::Result::Failed);
}

}  // namespace
}  // namespace tolvane
