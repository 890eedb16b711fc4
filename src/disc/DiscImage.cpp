/*
 * Works out the tracks of a disc image and what each one holds. A .cue path goes through the sheet
 * parser: each named file is opened once, and each track is cut from its INDEX 01 to the next
 * track's start in that file. Any other path is read as a lone .bin, cut by the Video-CD entry
 * table in sector 151 when the image also carries an ISO 9660 descriptor. Both routes fill
 * DiscImage::tracks and give back an error text, empty on success. Mode 2 tracks are then typed by
 * reading their sectors, while audio and Mode 1 tracks of a sheet are typed by the sheet alone.
 */
#include "disc/DiscImage.h"

#include <fcntl.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/AsciiCase.h"
#include "common/Files.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

constexpr std::int64_t kSector = syntax::vcd::kSectorBytes;
constexpr std::int64_t kPregapSectors = 150;
constexpr std::int64_t kEntriesSector = 151;
constexpr std::int64_t kIsoDescriptorSector = 16;
// 12 bytes of sync, 4 of header and 8 of subheader come first, so user data starts at byte 24.
constexpr std::size_t kUserDataOffset = 24;  // behind sync, header and subheader
// Sheets larger than this are refused before they are read into memory.
constexpr std::size_t kLargestSheet = 1 << 20;

// A raw sector's sync pattern: 00, ten FF, 00.
bool HasSync(const std::uint8_t* sector) {
    if (sector[0] != 0 || sector[11] != 0) return false;
    for (int k = 1; k < 11; ++k)
        if (sector[k] != 0xFF) return false;
    return true;
}

// A file opened for the look at its sectors.
struct ImageFile {
    OpenedFile file;
    std::int64_t size = 0;
    // Sector `index` (from 0) whole, or nothing beyond the file or on a failed read.
    std::optional<std::array<std::uint8_t, kSector>> Sector(std::int64_t index) const {
        std::array<std::uint8_t, kSector> bytes{};
        // Only whole sectors are given: a trailing partial sector of the file reads as nothing.
        // Each call returns a 2,352-byte array by value.
        if ((index + 1) * kSector > size) return std::nullopt;
        if (!PreadAll(file.fd.get(), bytes.data(), bytes.size(), index * kSector))
            return std::nullopt;
        return bytes;
    }
};

bool IsMode2Sector(const std::array<std::uint8_t, kSector>& sector) {
    // Byte 15 is the header's mode byte, right behind the 12 sync bytes and 3 address bytes.
    return HasSync(sector.data()) && sector[15] == 2;
}

bool HoldsIsoFileSystem(const ImageFile& file, std::int64_t firstSector) {
    // The ISO 9660 primary descriptor lies 16 sectors into the track, and its identifier CD001
    // follows the type byte at the start of the user data. A file too short to hold that sector
    // gives false.
    const auto sector = file.Sector(firstSector + kIsoDescriptorSector);
    return sector && std::memcmp(sector->data() + kUserDataOffset + 1, "CD001", 5) == 0;
}

// The kind of a Mode 2 track: its first sector must be one; a file system is data; else MPEG
// when its packs are found.
DiscTrackKind KindOfMode2Track(const ImageFile& file, const DiscTrack& track) {
    const auto first = file.Sector(track.firstSector);
    // A missing first sector, or one that is not Mode 2, decides the kind before anything else is
    // read.
    if (!first || !IsMode2Sector(*first)) return DiscTrackKind::NotMode2;
    if (HoldsIsoFileSystem(file, track.firstSector)) return DiscTrackKind::Data;
    TrackStream stream(track.file, track.extent);
    // When there is no file system, an empty view of the track's stream gives Data and any other
    // view gives Mpeg.
    return stream.View(1, 1).empty() ? DiscTrackKind::Data : DiscTrackKind::Mpeg;
}

// Two decimal digits are packed in one byte: 0x59 gives 59.
int FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// The tracks of a lone .bin by the Video-CD's entry table.
std::string LoneBinTracks(const std::string& path, const ImageFile& file, DiscImage& image) {
    const auto first = file.Sector(0);
    if (!first || !IsMode2Sector(*first))
        return "not a disc image of raw Mode 2 sectors (its first 2,352 bytes are not a Mode 2 "
               "sector)";
    // Only whole sectors are counted, so a trailing partial sector is left out of every track.
    const std::int64_t sectors = file.size / kSector;
    const auto entries = file.Sector(kEntriesSector);
    const std::uint8_t* table = entries ? entries->data() + kUserDataOffset : nullptr;
    // Without the ENTRYVCD table, or without a file system at sector 16, the whole file becomes
    // one track numbered 1 from sector 0.
    if (!table || std::memcmp(table, "ENTRYVCD", 8) != 0 || !HoldsIsoFileSystem(file, 0)) {
        DiscTrack whole;
        whole.number = 1;
        whole.file = path;
        whole.extent = {1, sectors * kSector};
        image.tracks.push_back(whole);
    } else {
        // The first entry point of each track, by track number.
        std::map<int, std::int64_t> starts;
        // The entry count is a big-endian 16-bit value at bytes 10 and 11 of the table; the 4-byte
        // entries begin at byte 12.
        const int count = (table[10] << 8) | table[11];
        // At most 500 entries are read: 24 + 12 + 4 * 500 = 2,036 bytes stays inside the sector.
        for (int k = 0; k < count && k < 500; ++k) {
            const std::uint8_t* e = table + 12 + 4 * k;
            const int track = FromBcd(e[0]);
            // Entry times are disc addresses that count 150 sectors before the file's sector 0.
            // Example: 00:04:32 gives (0 * 60 + 4) * 75 + 32 - 150 = 182.
            const std::int64_t msf =
                (FromBcd(e[1]) * 60 + FromBcd(e[2])) * 75 + FromBcd(e[3]) - kPregapSectors;
            // Track 1 is the data track and is not taken from the table. Entries before the file's
            // start or beyond its end are dropped.
            if (track < 2 || msf < 0 || msf >= sectors) continue;
            // A track with several entry points starts at its earliest one.
            if (!starts.count(track) || msf < starts[track]) starts[track] = msf;
        }
        std::int64_t dataEnd = sectors;
        // The data track ends 150 sectors before the first table track starts, never below 0; with
        // no usable entry it covers the whole file. Example: starts {2: 1000, 3: 5000} give data 0
        // to 850, track 2 from 1000 to 4850, and track 3 from 5000 to the file's end.
        if (!starts.empty())
            dataEnd = std::max<std::int64_t>(0, starts.begin()->second - kPregapSectors);
        DiscTrack data;
        data.number = 1;
        data.file = path;
        data.extent = {1, dataEnd * kSector};
        image.tracks.push_back(data);
        for (auto it = starts.begin(); it != starts.end(); ++it) {
            const auto next = std::next(it);
            // Each track ends 150 sectors before the next one starts, but never before its own
            // start, so an extent never runs backwards. The last track runs to the file's end.
            const std::int64_t end = next == starts.end()
                                         ? sectors
                                         : std::max(it->second, next->second - kPregapSectors);
            DiscTrack track;
            track.number = it->first;
            track.file = path;
            track.firstSector = it->second;
            // The extent's start is the track's first byte offset plus one and its end is the byte
            // offset of its end sector, written the same way as the data track's {1, ...}.
            track.extent = {it->second * kSector + 1, end * kSector};
            image.tracks.push_back(track);
        }
    }
    // Every track is typed by reading its sectors, the whole-file one included.
    for (DiscTrack& track : image.tracks) track.kind = KindOfMode2Track(file, track);
    return "";
}

std::string SheetTracks(const std::string& path, DiscImage& image) {
    const OpenedFile sheetFile = OpenRegularFile(path, O_RDONLY);
    if (!sheetFile.Ok()) return sheetFile.Reason();
    if (sheetFile.info.st_size > static_cast<off_t>(kLargestSheet))
        return "not a CUE sheet (larger than 1 MiB)";
    std::string text(static_cast<std::size_t>(sheetFile.info.st_size), '\0');
    // An empty sheet skips the read and then fails in the parser for having no track. When a read
    // fails with errno at 0, the text of EIO is given.
    if (!text.empty() && !PreadAll(sheetFile.fd.get(), text.data(), text.size(), 0))
        return std::strerror(errno ? errno : EIO);
    const CueParse sheet = ParseCueSheet(text);
    if (!sheet.Ok()) return "malformed CUE sheet: " + sheet.error;

    // Relative FILE names are taken from the sheet's folder; absolute ones stand as written.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::map<std::string, ImageFile> files;
    for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
        const CueTrack& cue = sheet.tracks[k];
        const std::filesystem::path named(cue.file);
        const std::string filePath = named.is_absolute() ? cue.file : (folder / named).string();
        // Files are cached under the name as the sheet writes it, so each file is opened once for
        // all its tracks.
        auto found = files.find(cue.file);
        if (found == files.end()) {
            ImageFile file{OpenRegularFile(filePath, O_RDONLY), 0};
            if (!file.file.Ok())
                return "its FILE \"" + cue.file + "\" cannot be opened: " + file.file.Reason();
            file.size = file.file.info.st_size;
            found = files.emplace(cue.file, std::move(file)).first;
        }
        const ImageFile& file = found->second;
        const std::int64_t sectors = file.size / kSector;
        std::int64_t end = sectors;
        // A track ends where the next track in the same file starts: at that track's INDEX 00 when
        // it has one, else at its INDEX 01. The last track of a file runs to the file's end. The
        // parser's no-going-back rule keeps that end at or after this track's INDEX 01.
        if (k + 1 < sheet.tracks.size() && sheet.tracks[k + 1].file == cue.file) {
            const CueTrack& next = sheet.tracks[k + 1];
            end = next.index0 >= 0 ? next.index0 : next.index1;
        }
        const std::string name = "track " + std::to_string(cue.number);
        // The start must be a sector inside the file, while the end may equal the sector count.
        if (cue.index1 >= sectors)
            return name + " starts at sector " + std::to_string(cue.index1) +
                   ", beyond the end of \"" + cue.file + "\" (" + std::to_string(sectors) +
                   " sectors)";
        if (end > sectors)
            return name + " ends at sector " + std::to_string(end) + ", beyond the end of \"" +
                   cue.file + "\" (" + std::to_string(sectors) + " sectors)";
        DiscTrack track;
        track.number = cue.number;
        track.file = filePath;
        track.firstSector = cue.index1;
        track.extent = {cue.index1 * kSector + 1, end * kSector};
        // Audio and Mode 1 kinds come from the sheet; only Mode 2 tracks are checked against their
        // sectors.
        switch (cue.mode) {
            case CueTrackMode::Audio:
                track.kind = DiscTrackKind::Audio;
                break;
            case CueTrackMode::Mode1Raw:
                track.kind = DiscTrackKind::Mode1;
                break;
            case CueTrackMode::Mode2Raw:
                track.kind = KindOfMode2Track(file, track);
                break;
        }
        image.tracks.push_back(track);
    }
    return "";
}

}  // namespace

const char* DiscTrackKindText(DiscTrackKind kind) {
    switch (kind) {
        case DiscTrackKind::Mpeg:
            return "MPEG";
        case DiscTrackKind::Data:
            return "data";
        case DiscTrackKind::Mode1:
            return "data (Mode 1)";
        case DiscTrackKind::Audio:
            return "audio";
        case DiscTrackKind::NotMode2:
            return "not Mode 2";
    }
    return "";
}

// This is a linear search. Track numbers are unique on both routes: they rise in a sheet, and a
// lone .bin gets 1 plus distinct table keys above 1.
const DiscTrack* DiscImage::Track(int number) const {
    for (const DiscTrack& track : tracks)
        if (track.number == number) return &track;
    return nullptr;
}

bool IsDiscImageName(std::string_view path) {
    // Only the name is looked at; the file is not opened.
    return EndsWithIgnoringAsciiCase(path, ".cue") || EndsWithIgnoringAsciiCase(path, ".bin");
}

DiscImage ReadDiscImage(const std::string& path) {
    DiscImage image;
    // Only .cue goes to the sheet; any other name, .bin or not, is read as a lone .bin.
    if (EndsWithIgnoringAsciiCase(path, ".cue")) {
        image.error = SheetTracks(path, image);
    } else {
        ImageFile file{OpenRegularFile(path, O_RDONLY), 0};
        if (!file.file.Ok()) {
            image.error = file.file.Reason();
        } else {
            file.size = file.file.info.st_size;
            image.error = LoneBinTracks(path, file, image);
        }
    }
    // A refused image carries no tracks, not even those a sheet gave before its failing track.
    if (!image.Ok()) image.tracks.clear();
    return image;
}

std::string TrackRefusal(const DiscImage& image, int number) {
    const DiscTrack* track = image.Track(number);
    if (!track) {
        std::string numbers;
        // The list of numbers is empty when the image has no tracks, as after a refusal.
        for (const DiscTrack& t : image.tracks)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(t.number);
        return "no track " + std::to_string(number) + " on the disc (its tracks: " + numbers + ")";
    }
    switch (track->kind) {
        case DiscTrackKind::Mpeg:
            return "";
        case DiscTrackKind::NotMode2:
            return "track " + std::to_string(number) + ": sector " +
                   std::to_string(track->firstSector) + " is not a Mode 2 sector";
        // Data, Mode 1 and audio tracks are refused with their kind's text.
        default:
            return "track " + std::to_string(number) + " holds no MPEG (" +
                   DiscTrackKindText(track->kind) + ")";
    }
}

}  // namespace tolvane
