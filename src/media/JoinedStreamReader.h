// The player's view of a stream joined of parts whose clocks restart: libmpv reads the file
// through a stream callback that shifts each part's time stamps to run on (ContinuousTimestamps).
#pragma once

#include <memory>
#include <string>

#include "media/ContinuousTimestamps.h"

struct mpv_handle;

namespace tolvane {

// What the reader opens: the file and the shifts of its parts. It must outlive the player.
struct JoinedView {
    std::string path;
    std::shared_ptr<const TimestampJoints> joints;
};

// Lets the player `h` read `view` and returns the address to load it by.
std::string ServeJoinedStream(mpv_handle* h, JoinedView& view);

}  // namespace tolvane
