// The main window's side of the playback window: its play button and menu item, the
// play-after-analysis option, the always-on-top option, closing before an analysis and at unload,
// and the question whether the window is shown.
#pragma once

#include <functional>
#include <string>

#include "playback/ui/PlaybackWindowHost.h"

namespace tolvane {

class MainForm;

// What the playback window reads of the main window and the program.
PlaybackEnvironment PlaybackEnvironmentOf(
    MainForm& form, const SettingsFile& settings, const ShownFile& shown, Player& player,
    std::function<bool(const std::string&)> makeWindowTopmost);

// Sets the main window's playback hooks to `host`.
void ConnectPlaybackWindow(MainForm& form, PlaybackWindowHost& host);

}  // namespace tolvane
