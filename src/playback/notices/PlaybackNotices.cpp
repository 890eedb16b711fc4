/*
 * Builds the notice for a file that cannot be opened, pairing its script with its message.
 */
#include "playback/notices/PlaybackNotices.h"

namespace tolvane {

Notice CannotPlayNotice() { return {scripts::kCannotPlay, messages::kCannotPlay}; }

}  // namespace tolvane
