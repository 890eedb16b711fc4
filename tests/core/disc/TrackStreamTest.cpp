#include <gtest/gtest.h>

#include <filesystem>

#include "dat/DatConversion.h"
#include "disc/TrackStream.h"
#include "support/DatBuilder.h"
#include "support/Fixtures.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// What the conversion writes from `path` (or from `part` of it); "" when it finds no pack.
std::string Converted(const std::filesystem::path& path, const TempDir& dir,
                      std::optional<FileExtent> part = std::nullopt) {
    DatConversionOptions options;
    options.part = part;
    const auto target = dir / "converted.mpg";
    std::filesystem::remove(target);
    const DatConversion result = ConvertDatFile(path, target, nullptr, options);
    return result.outcome == DatOutcome::Converted ? ReadBytes(target) : "";
}

// The stream read in place, checked against the converted bytes: its length, its bytes read whole
// and in small views across every pack's end, its search across those ends, its end.
void ExpectSameStream(TrackStream& track, const std::string& converted) {
    ASSERT_EQ(track.Size(), static_cast<std::int64_t>(converted.size()));
    EXPECT_EQ(track.Read(1, converted.size() + 10), converted);
    for (std::size_t end = 2324; end < converted.size(); end += 2324) {
        const auto pos = static_cast<std::int64_t>(end) - 2;  // 1-based, 3 bytes before the end
        const auto view = track.View(pos, 8);
        ASSERT_GE(view.size(), 8U);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), 8),
                  converted.substr(end - 3, 8));
        // A pattern that straddles the end is found where it stands.
        const std::string straddling = converted.substr(end - 2, 5);
        const auto found = track.Find(straddling, pos);
        EXPECT_EQ(found, static_cast<std::int64_t>(converted.find(straddling, end - 3)) + 1);
    }
    EXPECT_EQ(track.At(static_cast<std::int64_t>(converted.size()) + 1), -1);
    EXPECT_TRUE(track.View(static_cast<std::int64_t>(converted.size()) + 1, 1).empty());
    EXPECT_TRUE(track.Ok());
}

TEST(TrackStream, ReadsTheStreamTheConversionWritesInPlace) {
    TempDir dir;
    const auto packs = NumberedPacks(5);
    const std::string pack = NumberedPack(7, false);
    const struct {
        const char* name;
        std::string source;
    } sources[] = {
        {"regular sectors", DatFile(packs)},
        // Packs at no fixed distance, a false pack start between sectors, a pack cut off by the
        // end of the file: the same rule gives the same bytes.
        {"irregular", DatHeader(3) + "xy" + pack + "\x00\x00\x01"s + pack + "abc"s + pack +
                          "\x00\x00\x01\xBA"s + std::string(2400, 'q') + pack},
        {"cut off", DatHeader(2) + Sector(pack) + pack.substr(0, 2322)},
        {"no end code", DatFile(NumberedPacks(3, false)) + std::string(5000, '\0')},
        {"no pack", DatHeader(2) + Sector("") + Sector("")},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        WriteBytes(dir / "a.DAT", s.source);
        const std::string converted = Converted(dir / "a.DAT", dir);
        TrackStream track((dir / "a.DAT").string());
        ExpectSameStream(track, converted);
    }
}

TEST(TrackStream, APartOfAFileIsReadAsItsOwnTrack) {
    TempDir dir;
    // Three "tracks" in one file; the middle one's packs alone make its stream.
    const std::string before = DatFile(NumberedPacks(2));
    const std::string middle = Sector("") + Sector(NumberedPack(10)) + Sector(NumberedPack(11)) +
                               Sector(NumberedPack(12, true)) + Sector("");
    const std::string after = DatFile(NumberedPacks(3));
    WriteBytes(dir / "image.bin", before + middle + after);
    WriteBytes(dir / "middle.bin", middle);
    const FileExtent part{static_cast<std::int64_t>(before.size()) + 1,
                          static_cast<std::int64_t>(before.size() + middle.size())};
    const std::string alone = Converted(dir / "middle.bin", dir);
    ASSERT_EQ(alone.size(), 3U * 2324);
    EXPECT_EQ(Converted(dir / "image.bin", dir, part), alone);
    TrackStream track((dir / "image.bin").string(), part);
    ExpectSameStream(track, alone);
    // Where the stream's bytes lie in the file: the first pack's first byte behind its sector's
    // 24 header bytes.
    EXPECT_EQ(track.FilePosition(1), part.first + 2352 + 24);
    EXPECT_EQ(track.FilePosition(2325), part.first + 2 * 2352 + 24);
}

TEST(TrackStream, AFileThatEndsBeforeItsTrackIsAFailedRead) {
    TempDir dir;
    WriteBytes(dir / "image.bin", DatFile(NumberedPacks(2, false)));
    TrackStream track((dir / "image.bin").string(), FileExtent{1, 100'000});
    track.Size();
    EXPECT_FALSE(track.Ok());
    TrackStream missing((dir / "none.bin").string());
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Reason(), "No such file or directory");
}

}  // namespace
}  // namespace tolvane
