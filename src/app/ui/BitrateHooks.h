// The main window's side of the bit-rate window: its menu item opens the window on the shown file
// (or on a file chosen in a dialog when none is shown), and a click in the graph opens the
// playback window at that picture.
#pragma once

namespace tolvane {

class Interaction;
class MainForm;
class PlaybackWindowHost;

// Sets the main window's bit-rate hook.
void ConnectBitrateWindow(MainForm& form, PlaybackWindowHost& player, Interaction& interaction);

}  // namespace tolvane
