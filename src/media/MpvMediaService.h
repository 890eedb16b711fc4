// The command-string media service of the desktop program and the command line: each alias's
// media played by its own libmpv player (MpvPlayer). Opening a file and asking its length need no
// libmpv core, so the scanner's length queries stay fast and headless.
#pragma once

#include <string>

#include "media/CommandStringService.h"
#include "media/MpvPlayer.h"

namespace tolvane {

class MpvMediaService : public CommandStringService {
  public:
    MpvMediaService() : MpvMediaService(MpvPlayer::Options{}) {}
    explicit MpvMediaService(MpvPlayer::Options options);

    // The libmpv player open under an alias; nullptr when none is.
    MpvPlayer* MpvPlayerOf(const std::string& alias);
};

}  // namespace tolvane
