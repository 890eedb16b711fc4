// Opening the shown file for playback: the media goes under the alias "mpeg", which the playback
// window keeps open while it is loaded.
#pragma once

#include <string>

namespace tolvane {

class MediaCommands;

inline constexpr const char* kPlaybackAlias = "mpeg";

// Opens `path` under the alias "mpeg"; false when the media service refuses it.
bool OpenPlaybackMedia(MediaCommands& media, const std::string& path);

}  // namespace tolvane
