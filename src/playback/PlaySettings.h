// Section "Play" of the settings file: the playback window's display ratio, view size, repeat and
// control frame, and its position and size in twips.
#pragma once

#include <optional>

namespace tolvane {

class SettingsFile;

struct PlaySettings {
    int movieDisplayRatio = 3;  // list index, 0–3
    double mpegPlaySize = 1;    // ViewSize: 0.5, 1, 2, 3, or 0 for fit-to-window
    bool playRepeat = false;
    bool displayPlayControl = true;
};

// Outer position and size of the window, in twips.
struct PlayWindowGeometry {
    double left = 0, top = 0, width = 0, height = 0;
};

// Reads the four options. Values the program never writes fall back to the key's default: a
// display ratio outside 0–3 and truth values that are neither true nor false; a view size other
// than 0, 0.5, 1, 2 and 3 is read as 0 (fit to window, the item the window then checks).
PlaySettings ReadPlaySettings(const SettingsFile& file);

// One of "Left", "Top", "Width", "Height": the number at the start of the stored text (0 when
// it has none), `current` (the window's own value) when the key is missing.
double ReadPlayWindowValue(const SettingsFile& file, const char* key, double current);

// The unload writes: Left, Top, Width, Height when `geometry` is given (the window in its normal
// state), then MovieDisplayRatio, MpegPlaySize, DisplayPlayControl, PlayRepeat. True when every
// write succeeded.
bool WritePlaySettings(const SettingsFile& file, const PlaySettings& settings,
                       const std::optional<PlayWindowGeometry>& geometry);

}  // namespace tolvane
