/*
 * Drives playback of the shown file through the Player and keeps the control frame's position bar,
 * speed bar, labels and speed menu in step with it. The constructor wires the bars, the refresh
 * timer and the menu items to the handlers, and Load, run once the media is open, reads the
 * length, sets the bar's range and starts playing at normal speed. isPlaying_ decides whether a
 * bar move seeks quietly or seeks and plays on. frameScale_ maps bar values to frames, and
 * acceptedSpeedPercent_ holds the last speed the player took. Timer refreshes set the bar with its
 * signals blocked, so they never count as seeks.
 */
#include "playback/ui/PlaybackTransport.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "media/Player.h"

namespace tolvane {

PlaybackTransport::PlaybackTransport(const PlaybackEnvironment& env,
                                     const PlaybackControls& controls, QObject* parent)
    : QObject(parent), env_(env), c_(controls) {
    Connect();
}

void PlaybackTransport::Connect() {
    // valueChanged fires on every change, including clicks and keys, while sliderMoved fires only
    // while the slider is dragged.
    connect(c_.frameScroll, &QScrollBar::valueChanged, this,
            &PlaybackTransport::PositionBarChanged);
    connect(c_.frameScroll, &QScrollBar::sliderMoved, this,
            &PlaybackTransport::PositionBarScrolled);
    connect(c_.playSpeed, &QScrollBar::valueChanged, this, &PlaybackTransport::SpeedBarChanged);
    connect(c_.refreshTimer, &QTimer::timeout, this, &PlaybackTransport::RefreshPosition);
    connect(c_.playRepeat, &QAction::triggered, this, &PlaybackTransport::RepeatClick);
    int i = 0;
    // Pairs the i-th menu item with the i-th entry of SpeedItems().
    for (const SpeedItem& item : SpeedItems())
        connect(c_.speedItems[i++], &QAction::triggered, this,
                [this, &item] { SpeedItemClick(item); });
}

void PlaybackTransport::Load() {
    Player& player = *env_.player;
    // Rewinds to frame 1 and shows the position the player reports.
    player.SeekToFrame(1);
    currentFrame_ = player.Position();
    c_.currentFrame->setText(QString::number(currentFrame_));
    const MediaLength length = player.Length();
    lengthMs_ = length.milliseconds;
    c_.totalTime->setText(QString::fromStdString(TotalTimeText(lengthMs_)));
    c_.totalFrame->setText(QString::number(length.frames));
    frameScale_ = FrameScaleFor(static_cast<double>(length.frames));
    c_.frameScroll->setValue(1);
    c_.frameScroll->setMinimum(1);
    // A media without frames has a bar of the one value 1 (a maximum below the minimum would
    // move the minimum).
    c_.frameScroll->setMaximum(
        std::max(1, PositionBarMaximum(static_cast<double>(length.frames), frameScale_)));
    // The frame count is capped at the int32 maximum for the int32 members.
    totalFrames_ = static_cast<std::int32_t>(
        std::min<std::int64_t>(length.frames, std::numeric_limits<std::int32_t>::max()));
    isPlaying_ = true;
    player.SetSpeed(SpeedOfBarValue(kNormalSpeedPercent));
    {
        // The signal is blocked so that SpeedBarChanged does not run and send the speed a second
        // time.
        const QSignalBlocker quiet(c_.playSpeed);
        c_.playSpeed->setValue(kNormalSpeedPercent);
    }
    acceptedSpeedPercent_ = kNormalSpeedPercent;
    c_.valuePlaySpeed->setText(QString::number(kNormalSpeedPercent));
    // Checks only an item whose percent is 0, if there is one.
    CheckSpeedItemOf(0);
    StartPlaying();
}

void PlaybackTransport::UpdatePositionLabels() {
    currentFrame_ = env_.player->Position();
    c_.currentFrame->setText(QString::number(currentFrame_));
    c_.currentTime->setText(
        QString::fromStdString(CurrentTimeText(currentFrame_, totalFrames_, lengthMs_)));
}

void PlaybackTransport::RefreshPosition() {
    UpdatePositionLabels();
    // The 64-bit position is clamped to 0 through the int32 maximum before it is turned into a bar
    // value.
    const auto frame = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(currentFrame_, 0, std::numeric_limits<std::int32_t>::max()));
    // A reading outside the bar's range shows as its nearest end. Showing the position is no
    // request to move: on a bar of several frames a step, the bar's value would stand for a
    // neighbouring frame.
    const QSignalBlocker quiet(c_.frameScroll);
    c_.frameScroll->setValue(BarValueOfFrame(frame, frameScale_));
}

void PlaybackTransport::StartPlaying(bool fullScreen) {
    PlayRequest request;
    // The repeat check is read on each request, so a change takes effect at the next play.
    request.repeat = c_.playRepeat->isChecked();
    request.fullScreen = fullScreen;
    env_.player->Play(request);
}

void PlaybackTransport::PlayClick() {
    // At the last frame the media rewinds to frame 1, so play does not start at the end.
    if (env_.player->Position() == totalFrames_) env_.player->SeekToFrame(1);
    isPlaying_ = true;
    c_.refreshTimer->start();
    StartPlaying();
}

void PlaybackTransport::PauseClick() {
    // The timer stops first so that no refresh runs while the player pauses. The refresh
    // afterwards shows where it stopped.
    c_.refreshTimer->stop();
    env_.player->Pause();
    isPlaying_ = false;
    RefreshPosition();
}

void PlaybackTransport::StopClick() {
    c_.refreshTimer->stop();
    isPlaying_ = false;
    env_.player->SeekToFrame(1);
    env_.player->Stop();
    RefreshPosition();
}

void PlaybackTransport::RepeatClick() {
    // The item's check has already flipped; playing starts or goes on from where the media is.
    StartPlaying();
}

void PlaybackTransport::FrameBackClick() {
    if (!isPlaying_) {
        // Stepping back stops at frame 1. While playing, the click only refreshes the display.
        if (env_.player->Position() == 1) return;
        env_.player->Step(-1);
    }
    RefreshPosition();
}

void PlaybackTransport::FrameForwardClick() {
    // Past the end the player refuses the step.
    if (!isPlaying_) env_.player->Step(1);
    RefreshPosition();
}

std::int64_t PlaybackTransport::FrameOfBar(int value) const {
    // Clamps the frame to the range 1 to totalFrames_. For media with no frames, the result is
    // always 1.
    return std::clamp<std::int64_t>(FrameOfBarValue(value, frameScale_), 1,
                                    std::max<std::int64_t>(totalFrames_, 1));
}

void PlaybackTransport::PositionBarChanged(int value) {
    // While playing, drags are handled by PositionBarScrolled, and timer updates are blocked
    // anyway.
    if (isPlaying_) return;
    env_.player->SeekToFrame(FrameOfBar(value));
    UpdatePositionLabels();
}

void PlaybackTransport::PositionBarScrolled(int value) {
    if (isPlaying_) {
        // The timer stops around the seek so that a refresh cannot move the bar back mid-drag.
        // Play then goes on from the new frame.
        c_.refreshTimer->stop();
        env_.player->SeekToFrame(FrameOfBar(value));
        c_.refreshTimer->start();
        StartPlaying();
        return;
    }
    env_.player->SeekToFrame(FrameOfBar(value));
    UpdatePositionLabels();
}

void PlaybackTransport::SpeedBarChanged(int value) {
    // A refused speed sets the bar back, and that runs this handler again for the accepted value.
    // Menu checks follow the bar's final value.
    if (!env_.player->SetSpeed(SpeedOfBarValue(value))) {
        // Refused: back to the last accepted speed (this runs the rule again for it).
        c_.playSpeed->setValue(acceptedSpeedPercent_);
    } else {
        acceptedSpeedPercent_ = value;
        c_.valuePlaySpeed->setText(QString::number(value));
    }
    CheckSpeedItemOf(c_.playSpeed->value());
}

void PlaybackTransport::CheckSpeedItemOf(int percent) {
    int i = 0;
    for (const SpeedItem& item : SpeedItems())
        c_.speedItems[i++]->setChecked(item.percent == percent);
}

void PlaybackTransport::SpeedItemClick(const SpeedItem& item) {
    if (env_.player->SetSpeed(item.speed)) acceptedSpeedPercent_ = item.percent;
    // Setting the bar runs SpeedBarChanged, which sends the bar's speed again and sets the bar
    // back when it is refused. The label then shows the value the bar ended on.
    c_.playSpeed->setValue(item.percent);
    c_.valuePlaySpeed->setText(QString::number(c_.playSpeed->value()));
    CheckSpeedItemOf(item.percent);
}

void PlaybackTransport::PlaySpeedNormalClick() {
    SpeedItemClick(*SpeedItemOfPercent(kNormalSpeedPercent));
}

void PlaybackTransport::FullScreenClick() {
    if (env_.player->Position() == totalFrames_) env_.player->SeekToFrame(1);
    StartPlaying(/*fullScreen=*/true);
    if (env_.makeWindowTopmost) env_.makeWindowTopmost(kFullScreenWindowTitle);
}

void PlaybackTransport::GoToFrame(std::int64_t frame) {
    if (isPlaying_) {
        c_.refreshTimer->stop();
        env_.player->SeekToFrame(frame);
        c_.refreshTimer->start();
        StartPlaying();
        RefreshPosition();
        return;
    }
    env_.player->SeekToFrame(frame);
    RefreshPosition();
}

bool PlaybackTransport::HandleKey(int key) {
    // Both are at least 1. For example, 250 frames give a tenth of 25, and 5 frames give 0, raised
    // to 1.
    const std::int64_t last = std::max(1, totalFrames_);
    const std::int64_t tenth = std::max(1, totalFrames_ / 10);
    switch (key) {
        case Qt::Key_Space:
            isPlaying_ ? PauseClick() : PlayClick();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Frame steps move the media only while paused, so playing is paused first.
            if (isPlaying_) PauseClick();
            key == Qt::Key_Left ? FrameBackClick() : FrameForwardClick();
            return true;
        case Qt::Key_Home:
            GoToFrame(1);
            return true;
        case Qt::Key_End:
            GoToFrame(last);
            return true;
        case Qt::Key_PageUp:
            GoToFrame(std::max<std::int64_t>(1, env_.player->Position() - tenth));
            return true;
        case Qt::Key_PageDown:
            GoToFrame(std::min(last, env_.player->Position() + tenth));
            return true;
        case Qt::Key_Escape:
            // Closes the window only when there was no full-screen picture to end.
            if (!env_.player->EndFullScreen()) c_.window->close();
            return true;
        default:
            return false;
    }
}

}  // namespace tolvane
