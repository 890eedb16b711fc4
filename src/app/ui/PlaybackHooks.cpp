/*
 * Binds the main window to the playback window. PlaybackEnvironmentOf gathers what the playback
 * window reads, and ConnectPlaybackWindow sets four of the form's hooks to call the host.
 */
#include "app/ui/PlaybackHooks.h"

#include "app/ui/MainForm.h"

namespace tolvane {

PlaybackEnvironment PlaybackEnvironmentOf(
    MainForm& form, const SettingsFile& settings, const ShownFile& shown, Player& player,
    std::function<bool(const std::string&)> makeWindowTopmost) {
    PlaybackEnvironment env;
    // Only addresses are stored, so the player, settings and shown file must outlive the
    // environment.
    env.player = &player;
    env.settings = &settings;
    env.state = &shown;
    // Read at each call, not now; the form must outlive the environment.
    env.aspectRatioText = [&form] { return form.AspectRatioText(); };
    env.makeWindowTopmost = std::move(makeWindowTopmost);
    return env;
}

void ConnectPlaybackWindow(MainForm& form, PlaybackWindowHost& host) {
    // Captures by reference, so form and host must outlive the hooks; the always-on-top option is
    // read at each play.
    form.hooks.onPlayFile = [&form, &host] {
        // A disc image's track shown in place plays from the image.
        if (const auto& track = form.ShownTrack())
            host.PlayTrack(*track, form.PlayFrontChecked());
        else
            host.PlayFile(form.MpegFileName(), form.PlayFrontChecked());
    };
    form.hooks.onClosePlayback = [&host] { host.Close(); };
    form.hooks.onPlayFrontChanged = [&host](bool front) { host.SetAlwaysFront(front); };
    form.hooks.playbackShown = [&host] { return host.IsShown(); };
}

}  // namespace tolvane
