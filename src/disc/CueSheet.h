// CUE sheets: the text that describes a disc image's tracks, in the subset disc images of
// Video-CDs use (what cdrdao, vcdimager and most rippers write).
//
//   FILE "name" BINARY      the image file that the following tracks lie in (quoted or unquoted,
//                           relative to the sheet's folder)
//   TRACK nn MODE2/2352     a track of raw 2,352-byte sectors: Mode 2 (a Video-CD's), Mode 1,
//   TRACK nn MODE1/2352     or audio
//   TRACK nn AUDIO
//   INDEX 00 mm:ss:ff       the track's pregap and its start, as minutes, seconds and frames (75
//   INDEX 01 mm:ss:ff       a second) from the start of its FILE; other indexes are passed over
//
// CATALOG, CDTEXTFILE, FLAGS, ISRC, PERFORMER, POSTGAP, PREGAP, REM, SONGWRITER and TITLE lines
// are passed over; keywords are read in any letter case, lines may end in CR LF. Anything else is
// refused with the line's number and what is wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

enum class CueTrackMode { Mode2Raw, Mode1Raw, Audio };

struct CueTrack {
    int number = 0;
    CueTrackMode mode = CueTrackMode::Mode2Raw;
    std::string file;          // the FILE it lies in, as the sheet names it
    std::int64_t index0 = -1;  // sector of INDEX 00 from the start of the file, -1 without one
    std::int64_t index1 = -1;  // sector of INDEX 01
};

struct CueParse {
    std::vector<CueTrack> tracks;  // in the sheet's order, when it is read
    std::string error;             // "line N: what is wrong", else ""
    bool Ok() const { return error.empty(); }
};

// Reads a sheet. A sheet is refused (error) when a line is not of the subset, a TRACK comes before
// any FILE, an INDEX before any TRACK, track numbers do not rise, the indexes of a file go back,
// a track has no INDEX 01, or there is no track at all.
CueParse ParseCueSheet(std::string_view text);

// The text of a track mode as a sheet writes it.
const char* CueModeText(CueTrackMode mode);

}  // namespace tolvane
