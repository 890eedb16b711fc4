// The player's view of a Video-CD track read in place (a track of a disc image): libmpv reads the
// track's MPEG packs through a stream callback, served from the image's sectors, and nothing is
// written anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "disc/TrackStream.h"

struct mpv_handle;

namespace tolvane {

// What the reader opens: one track, whose packs have all been found (so that any position is
// served without a new search), and its length. libmpv's threads share it under the lock. It
// must outlive the player.
struct TrackView {
    std::mutex lock;
    std::unique_ptr<TrackStream> stream;
    std::int64_t size = 0;
};

// Lets the player `h` read `view` and returns the address to load it by.
std::string ServeTrackStream(mpv_handle* h, TrackView& view);

}  // namespace tolvane
