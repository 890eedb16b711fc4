#include "media/MpvMediaService.h"

namespace tolvane {

MpvMediaService::MpvMediaService(MpvPlayer::Options options)
    : CommandStringService([options = std::move(options)]() -> std::unique_ptr<Player> {
          return std::make_unique<MpvPlayer>(options);
      }) {}

MpvPlayer* MpvMediaService::MpvPlayerOf(const std::string& alias) {
    // Every player of this service is made by the factory above.
    return static_cast<MpvPlayer*>(PlayerOf(alias));
}

}  // namespace tolvane
