// Video-CD disc images: a CUE sheet with its .bin files of raw 2,352-byte sectors, or a lone .bin
// of raw Mode 2 sectors, and the tracks they hold.
//
// A track's sectors run from its INDEX 01 to the next track's INDEX 00 (its INDEX 01 when it has
// none) in the same file, or to the end of the file. A Mode 2 track is an MPEG track when its
// packs are found by the pack rule (disc/PackSearch.h) and it holds no ISO 9660 file system (the
// Video-CD's data track, number 1, holds that file system and no MPEG). A lone .bin is read as a
// Video-CD: its tracks are those of its entry table (ENTRIES.VCD, sector 151), each from its
// first entry point to 150 sectors (the next track's pregap) before the next track's; a .bin
// without that table is one track, number 1, of the whole file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc/CueSheet.h"
#include "disc/TrackStream.h"
#include "syntax/VideoCd.h"

namespace tolvane {

enum class DiscTrackKind {
    Mpeg,      // a track of MPEG packs
    Data,      // Mode 2 sectors without MPEG (the Video-CD's file system)
    Mode1,     // Mode 1 data
    Audio,     // CD audio
    NotMode2,  // declared Mode 2, but its first sector is not a Mode 2 sector
};

// "MPEG", "data", "data (Mode 1)", "audio", "not Mode 2".
const char* DiscTrackKindText(DiscTrackKind kind);

struct DiscTrack {
    int number = 0;  // as the sheet numbers it (the data track of a Video-CD is 1)
    DiscTrackKind kind = DiscTrackKind::Data;
    std::string file;              // the path of the file it lies in
    FileExtent extent;             // its bytes in that file
    std::int64_t firstSector = 0;  // in that file, from 0
    std::int64_t Sectors() const { return extent.Length() / syntax::vcd::kSectorBytes; }
    // The length at the disc's speed of 75 sectors a second.
    double PlaySeconds() const { return static_cast<double>(Sectors()) / 75.0; }
};

// A track of a disc image as the windows hold it: the image as the user named it (its sheet, or
// its lone .bin) and the track.
struct ImageTrack {
    std::string image;
    DiscTrack track;
};

struct DiscImage {
    std::vector<DiscTrack> tracks;
    std::string error;  // why the image cannot be read (without the image's name), else ""
    bool Ok() const { return error.empty(); }
    // The track numbered `number`, or null.
    const DiscTrack* Track(int number) const;
};

// True for a name ending in ".cue" or ".bin" (any letter case).
bool IsDiscImageName(std::string_view path);

// Reads the sheet at `path` (a name ending in ".cue") or the lone .bin at any other path, and the
// kinds of its tracks. Refused, with a reason: a sheet that cannot be read or is malformed, a FILE
// that cannot be opened, a track that starts or ends beyond its file, a lone file that is not of
// raw Mode 2 sectors.
DiscImage ReadDiscImage(const std::string& path);

// Why track `number` of `image` cannot be read as MPEG ("" when it can): no such track, or one
// of another kind.
std::string TrackRefusal(const DiscImage& image, int number);

}  // namespace tolvane
