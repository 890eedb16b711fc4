#include "playback/ui/DesktopMediaOptions.h"

#include <QGuiApplication>

namespace tolvane {

MpvPlayer::Options DesktopMediaOptions() {
    MpvPlayer::Options options;
    options.audioOutput = "";  // libmpv's choice of the desktop's device
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        options.videoOutput = "gpu";
        // A pinned context: probing every one took seconds on a display without GL.
        options.extraOptions = {{"gpu-context", "x11egl"}, {"gpu-sw", "yes"}};
    }
    return options;
}

}  // namespace tolvane
