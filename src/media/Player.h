// The player of one media, driven by typed calls: open a file (or a disc image's track), play,
// pause, stop, seek to a frame, step, set the speed, draw into a window, and read the position as a
// frame number. The desktop program plays with libmpv (MpvPlayer); tests of the windows use a fake
// that keeps a position and a state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "disc/TrackStream.h"
#include "media/MediaLength.h"

namespace tolvane {

enum class MediaOpenResult {
    Opened,
    NotFound,     // no file of that name
    NotPlayable,  // not a regular file, or no MPEG video with a frame rate the player knows
};

enum class PlayerState { Stopped, Playing, Paused };

struct PlayRequest {
    std::optional<std::int64_t> from;  // first frame; nothing plays on from where it stands
    std::optional<std::int64_t> to;    // last frame; nothing plays to the end
    bool repeat = false;               // from the end back to the first frame, without end
    bool fullScreen = false;           // in the player's own full-screen window
};

// The title of the player's own full-screen window, by which the playback window raises it. Esc or
// a double-click in it returns the picture to the player's window.
inline constexpr const char* kFullScreenWindowTitle = "ActiveMovie Window";

// The speeds a player takes, in thousandths of the normal speed: a hundredth to a hundred times.
inline constexpr std::int32_t kSlowestSpeed = 10;
inline constexpr std::int32_t kFastestSpeed = 100000;

class Player {
  public:
    virtual ~Player() = default;

    // Opens a file (closing the media open before); nothing else works until this succeeds.
    virtual MediaOpenResult Open(const std::string& path) = 0;
    // Opens the MPEG track that lies in `extent` of the disc image file `path`, read in place:
    // nothing is written, and positions and the length are those of the extracted stream.
    virtual MediaOpenResult OpenTrack(const std::string& path, const FileExtent& extent) = 0;
    // Closes the media and ends its playing; closing nothing does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual MediaLength Length() const = 0;

    // Each returns false when the player could not do it (nothing open, a player that cannot
    // start, a frame or speed out of range); the media then stays where it was.
    virtual bool Play(const PlayRequest& request) = 0;
    virtual bool Pause() = 0;
    // Pauses where the media stands; the state reads Stopped.
    virtual bool Stop() = 0;
    // Shows frame 1 … Length().frames, paused.
    virtual bool SeekToFrame(std::int64_t frame) = 0;
    // Shows the frame `count` frames after the present one (before it, for a negative count),
    // paused; false when that lies outside the media.
    virtual bool Step(std::int64_t count) = 0;
    // kSlowestSpeed … kFastestSpeed; any other speed is refused and the speed stays.
    virtual bool SetSpeed(std::int32_t thousandths) = 0;
    // The native window the picture fills (the player keeps no shape of its own in it).
    virtual void SetWindow(std::int64_t handle) = 0;
    // Returns the picture of the full-screen window to the window given by SetWindow, as Esc or
    // a double-click there does; false when no full-screen picture is shown.
    virtual bool EndFullScreen() = 0;

    // The frame shown now: 1 … Length().frames (1 before anything is shown).
    virtual std::int64_t Position() = 0;
    virtual PlayerState State() = 0;
};

}  // namespace tolvane
