// The player of the desktop program: libmpv plays the media, exact to the frame. The length comes
// from our own walk over the stream, which is exact and needs no player; the libmpv core is made
// only when something needs it (play, seek, pause, …), so that opening a file and asking its
// length stay fast and headless.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demux/VideoStreamWalk.h"
#include "media/JoinedStreamReader.h"
#include "media/MpvDriver.h"
#include "media/Player.h"
#include "media/TrackStreamReader.h"

namespace tolvane {

class MpvPlayer : public Player {
  public:
    struct Options {
        std::string videoOutput = "null";  // "gpu" (with a window handle) in the desktop program
        std::string audioOutput = "null";  // "" for libmpv's default device
        std::vector<std::pair<std::string, std::string>> extraOptions;  // e.g. gpu-context
        double waitSeconds = 5.0;  // longest wait for the player to settle after a command
    };

    MpvPlayer() : MpvPlayer(Options{}) {}
    explicit MpvPlayer(Options options);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    MediaOpenResult Open(const std::string& path) override;
    // The player reads the track's packs in place through a stream callback.
    MediaOpenResult OpenTrack(const std::string& path, const FileExtent& extent) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    MediaLength Length() const override;
    bool Play(const PlayRequest& request) override;
    bool Pause() override;
    bool Stop() override;
    bool SeekToFrame(std::int64_t frame) override;
    bool Step(std::int64_t count) override;
    bool SetSpeed(std::int32_t thousandths) override;
    void SetWindow(std::int64_t handle) override;
    bool EndFullScreen() override;
    std::int64_t Position() override;
    PlayerState State() override;

    // Loads libmpv now rather than at the first play (a few hundred libraries: a fifth of a
    // second or more). Safe on any thread; true when the library is there.
    static bool PreloadLibrary();

    // Called from libmpv's threads whenever the player has events; the desktop program posts a
    // queued call to DrainEvents on the UI thread, which also ends a full-screen picture that Esc
    // or a double-click asked to end.
    void SetWakeupCallback(std::function<void()> callback);
    void DrainEvents();

    // Puts the full-screen window of that title on top of all others; false when none is shown.
    bool MakeWindowTopmost(const std::string& title);
    // Whether the player shows its pictures somewhere: false without a running core, and when the
    // video output asked for could not be made (the null output stands in for it).
    bool HasVideoOutput() const;
    // The running core (for its screenshot); not running before the first play or seek.
    const MpvDriver& Driver() const { return driver_; }

  private:
    bool StartPlayer();
    MpvDriver::OptionList CoreOptions() const;
    void FindJoints();
    bool ShowsMpegVideo() const;
    bool SeekExactly(std::int64_t frame);
    std::int64_t CurrentFrame() const;
    bool SetPaused(bool paused, PlayerState state);
    void EnterFullScreen();
    void LeaveFullScreen();
    void RecreateVideoOutput();
    double Fps() const { return static_cast<double>(rateNum_) / static_cast<double>(rateDen_); }

    Options options_;
    MpvDriver driver_;
    std::function<void()> wakeup_;

    bool open_ = false;
    std::string path_;
    VideoStreamSummary summary_;
    std::int64_t rateNum_ = 0, rateDen_ = 1;
    double firstFrameTime_ = 0;  // time of the first picture; positions count from it
    std::int64_t windowHandle_ = 0;
    bool hasWindow_ = false;
    std::int32_t speed_ = 1000;
    PlayerState state_ = PlayerState::Stopped;
    bool fullScreen_ = false;  // the picture is in the player's own full-screen window
    // A stream joined of parts whose clocks restart: the player reads it through a view whose time
    // stamps run on across the joints (no joints for a stream of one part). Found when the first
    // player starts.
    JoinedView joined_;
    bool jointsSought_ = false;
    // A track of a disc image, read in place (nothing when a file is played).
    std::unique_ptr<TrackView> track_;
};

}  // namespace tolvane
