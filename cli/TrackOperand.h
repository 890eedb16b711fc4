// A FILE operand read as a Video-CD track in place: a .DAT file (its packs, without --track), or
// track N of a disc image (a CUE sheet or a lone .bin) named with --track N. Positions in every
// report are those of the MPEG stream the track's conversion writes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Outcomes.h"
#include "Records.h"
#include "disc/TrackStream.h"

namespace CLI {
class App;
}

namespace tolvane::cli {

// --track N on `command` (0 while not given).
void AddTrackOption(CLI::App& command, int& track);

extern const char* const kTrackHelp;

struct TrackOperand {
    std::unique_ptr<TrackStream> stream;  // the track, when `path` is read as one
    std::optional<int> failed;            // the exit status after its failure line
};

// The track that `path` (with --track `track`, 0 when not given) names. Neither stream nor
// failure: `path` is read as a stream file. A failure names the file: an image that cannot be
// read, a track that is not on it or holds no MPEG, --track on a file that is no disc image, a
// disc image without --track.
TrackOperand OpenTrackOperand(const Output& io, const std::string& path, int track);

// The keys of a record about a track: "Track" (with --track) and "PositionsIn".
void AddTrackKeys(Json& record, int track);

}  // namespace tolvane::cli
