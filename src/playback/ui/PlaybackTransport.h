// The playback window's transport: play, pause, stop, repeat, frame steps, the position bar with
// the frame and time labels and their 200 ms refresh, the speed bar with its speed items, full
// screen, and the keys. The position travels as a frame number from the player to the labels and
// the bar.
#pragma once

#include <QObject>
#include <cstdint>

#include "playback/Transport.h"
#include "playback/ui/PlaybackControls.h"

namespace tolvane {

class PlaybackTransport : public QObject {
    Q_OBJECT
  public:
    PlaybackTransport(const PlaybackEnvironment& env, const PlaybackControls& controls,
                      QObject* parent);

    // The load's last steps: back to frame 1, the labels and the bars for the media's length,
    // normal speed, and playing.
    void Load();

    bool IsPlaying() const { return isPlaying_; }
    std::int32_t TotalFrames() const { return totalFrames_; }
    double FrameScale() const { return frameScale_; }
    // The frame the labels show.
    std::int64_t CurrentFrame() const { return currentFrame_; }

    void UpdatePositionLabels();
    void RefreshPosition();
    void PlayClick();
    void PauseClick();
    void StopClick();
    void RepeatClick();
    void FrameBackClick();
    void FrameForwardClick();
    void SpeedItemClick(const SpeedItem& item);
    void PlaySpeedNormalClick();
    void FullScreenClick();
    // Moves to a frame as a drag of the position bar does: playing goes on from there.
    void GoToFrame(std::int64_t frame);

    // Space plays or pauses; Left and Right step a frame back and forward (pausing first); Home
    // and End go to the first and the last frame, Page Up and Page Down a tenth of the media back
    // and forward; Esc ends the full-screen picture, or else closes the window. False for any
    // other key.
    bool HandleKey(int key);

  private:
    void Connect();
    void PositionBarChanged(int value);
    void PositionBarScrolled(int value);
    void SpeedBarChanged(int value);
    void CheckSpeedItemOf(int percent);
    void StartPlaying(bool fullScreen = false);
    std::int64_t FrameOfBar(int value) const;

    const PlaybackEnvironment& env_;
    const PlaybackControls& c_;
    bool isPlaying_ = false;
    std::int32_t totalFrames_ = 0;
    std::int64_t lengthMs_ = 0;
    double frameScale_ = 1;
    std::int64_t currentFrame_ = 1;
    int acceptedSpeedPercent_ = kNormalSpeedPercent;
};

}  // namespace tolvane
