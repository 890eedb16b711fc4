/*
 * Opens a file under the playback alias; only a zero result counts as opened.
 */
#include "playback/PlaybackOpen.h"

#include "media/MediaCommands.h"

namespace tolvane {

bool OpenPlaybackMedia(MediaCommands& media, const std::string& path) {
    return media.MediaOpen(path, kPlaybackAlias) == 0;
}

}  // namespace tolvane
