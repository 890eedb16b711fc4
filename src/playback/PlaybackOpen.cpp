#include "playback/PlaybackOpen.h"

#include "notify/Interaction.h"
#include "media/MediaCommands.h"

namespace tolvane {

bool OpenPlaybackMedia(MediaCommands& media, const std::string& path, Interaction& interaction) {
    if (media.MediaOpen(path, kPlaybackAlias) == 0) return true;
    if (interaction.MascotAvailable())
        interaction.SendScript(scripts::kCannotPlay);
    else
        interaction.ShowMessage(messages::kCannotPlay);
    return false;
}

}  // namespace tolvane
