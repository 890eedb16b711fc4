// How the desktop program's player shows pictures and plays sound.
#pragma once

#include "media/MpvPlayer.h"

namespace tolvane {

// libmpv's GPU output in the window it is given (a software rasterizer where there is no GPU, as
// on a virtual display) and the desktop's own audio output. Without an X11 window there is
// nothing to draw into: no video output then, and the playback window shows positions only.
MpvPlayer::Options DesktopMediaOptions();

}  // namespace tolvane
