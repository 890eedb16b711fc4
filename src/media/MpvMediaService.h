// The media service of the desktop program: the command strings of the media layer carried out by
// libmpv. Lengths come from our own walk over the stream, which is exact and needs no player; a
// player (one libmpv core for each alias) is started only when a command needs one (play, seek,
// pause, …), so that the scanner's length queries stay fast and headless.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demux/VideoStreamWalk.h"
#include "media/MediaService.h"

struct mpv_handle;
struct mpv_event;

namespace tolvane {

// The error codes of the command-string service that the program's callers know.
enum MediaError : std::int32_t {
    kMediaErrInvalidDeviceId = 257,
    kMediaErrUnrecognizedKeyword = 259,
    kMediaErrUnrecognizedCommand = 261,
    kMediaErrHardware = 262,
    kMediaErrInvalidDeviceName = 263,
    kMediaErrMissingParameter = 273,
    kMediaErrUnsupportedFunction = 274,
    kMediaErrFileNotFound = 275,
    kMediaErrBadInteger = 270,
    kMediaErrOutOfRange = 282,
    kMediaErrDuplicateAlias = 289,
    kMediaErrBadTimeFormat = 293,
    kMediaErrInvalidFile = 296,
};

class MpvMediaService : public MediaService {
  public:
    struct Options {
        std::string videoOutput = "null";  // "gpu" (with a window handle) in the desktop program
        std::string audioOutput = "null";  // "" for libmpv's default device
        std::vector<std::pair<std::string, std::string>> extraOptions;  // e.g. gpu-context
        double waitSeconds = 5.0;  // longest wait for the player to settle after a command
    };

    MpvMediaService();
    explicit MpvMediaService(Options options);
    ~MpvMediaService() override;
    MpvMediaService(const MpvMediaService&) = delete;
    MpvMediaService& operator=(const MpvMediaService&) = delete;

    // Commands: open "PATH" alias A | close A|all | play A [from N] [to N] [repeat] [fullscreen] |
    // pause A | stop A | resume A | seek A to N|start|end | set A time format
    // milliseconds|ms|frames | set A speed N | window A handle N | put A destination at X Y W H |
    // status A length | position | mode | media present | time format | number of tracks | current
    // track | position track N.
    std::int32_t SendCommand(const std::string& command, std::string& reply) override;
    std::optional<std::string> ErrorText(std::int32_t code) override;

    // Loads libmpv now rather than at the first play (a few hundred libraries: a fifth of a
    // second or more). Safe on any thread; true when the library is there.
    static bool PreloadLibrary();

    // Called from libmpv's threads whenever a player has events; the desktop program posts a
    // queued call to DrainEvents on the UI thread, which also ends a full-screen picture that Esc
    // or a double-click asked to end.
    void SetWakeupCallback(std::function<void()> callback);
    void DrainEvents();

    // "play A fullscreen" shows the picture in the player's own full-screen window under this
    // title; Esc or a double-click in it returns the picture to the window given by "window".
    static constexpr const char* kFullScreenTitle = "ActiveMovie Window";
    // Puts the full-screen window of that title on top of all others; false when none is shown.
    bool MakeWindowTopmost(const std::string& title);
    // Returns the picture of a full-screen alias to its window, as Esc does; false when the alias
    // shows no full-screen picture.
    bool EndFullScreen(const std::string& alias);

    // The picture a player shows now, as 32-bit pixels B, G, R, unused; nothing when the alias
    // has no running player.
    struct Picture {
        int width = 0, height = 0, stride = 0;
        std::vector<unsigned char> bytes;
    };
    std::optional<Picture> ShownPicture(const std::string& alias);
    // Whether the alias's player shows its pictures somewhere: false without a player, and when
    // the video output asked for could not be made (the null output stands in for it).
    bool HasVideoOutput(const std::string& alias);

  private:
    struct Media;
    using Words = std::vector<std::string>;

    std::int32_t Open(const Words& w);
    std::int32_t Close(const Words& w);
    std::int32_t Play(Media& m, const Words& w);
    std::int32_t Seek(Media& m, const Words& w);
    std::int32_t Set(Media& m, const Words& w);
    std::int32_t Window(Media& m, const Words& w);
    std::int32_t Put(Media& m, const Words& w);
    std::int32_t Status(Media& m, const Words& w, std::string& reply);
    std::int32_t SetPaused(Media& m, bool paused, const char* mode);

    std::int32_t StartPlayer(Media& m);
    std::int32_t SeekToFrame(Media& m, std::int64_t frame);
    std::int64_t CurrentFrame(Media& m);
    std::int64_t LengthInUnit(const Media& m) const;
    void StopPlayer(Media& m);
    void EnterFullScreen(Media& m);
    void LeaveFullScreen(Media& m);
    void RecreateVideoOutput(Media& m);
    Media* Find(const std::string& alias);
    bool WaitForEvent(mpv_handle* h, int eventId, int* endFileError = nullptr);
    // Waits for the player's events until `done` says so (it is asked after each event, and every
    // `slice` seconds when none comes), an error ends the file, or the wait runs out.
    bool WaitUntil(mpv_handle* h, double slice, const std::function<bool(const mpv_event&)>& done,
                   int* endFileError = nullptr);

    Options options_;
    std::map<std::string, std::unique_ptr<Media>> media_;
    std::function<void()> wakeup_;
    bool fullScreenEndAsked_ = false;  // Esc or a double-click seen while waiting for another event
};

}  // namespace tolvane
