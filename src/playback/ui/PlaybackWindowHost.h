// The one playback window of the program.
#pragma once

#include <QPointer>
#include <string>

#include "disc/DiscImage.h"
#include "media/Player.h"
#include "playback/ui/PlaybackWindow.h"

namespace tolvane {

class Interaction;

// At most one playback window: the play button opens the shown file (closing the window that is
// open first), the main window closes it before an analysis and at unload.
class PlaybackWindowHost {
  public:
    PlaybackWindowHost(PlaybackEnvironment env, Interaction& interaction)
        : env_(std::move(env)), interaction_(interaction) {}
    ~PlaybackWindowHost();
    PlaybackWindowHost(const PlaybackWindowHost&) = delete;
    PlaybackWindowHost& operator=(const PlaybackWindowHost&) = delete;

    // The click of PlayFile: nothing for an empty name; otherwise the media is opened and the
    // window loaded, shown and put on top or not. A file that cannot be opened is reported.
    void PlayFile(const std::string& path, bool alwaysFront);
    // The same for the track of a disc image shown in place: the player reads it from the image.
    void PlayTrack(const ImageTrack& track, bool alwaysFront);
    // Unloads the window when it is open.
    void Close();
    // Whether the window is open and visible (asking opens nothing).
    bool IsShown() const;
    // The main window's option toggled: applies at once to an open window.
    void SetAlwaysFront(bool alwaysFront);

    PlaybackWindow* Window() const { return window_; }

  private:
    // Loads and shows the window over the media the player has just been asked to open.
    void Show(MediaOpenResult opened, bool alwaysFront);

    PlaybackEnvironment env_;
    Interaction& interaction_;
    QPointer<PlaybackWindow> window_;
};

}  // namespace tolvane
