#include "media/MpvPlayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "media/ContinuousTimestamps.h"
#include "media/MediaLength.h"
#include "media/MpvLibrary.h"
#include "syntax/CodeTables.h"

namespace tolvane {
namespace {

std::string FormatSeconds(double seconds) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// A seek has settled once its SEEK event and the next PLAYBACK_RESTART have come.
constexpr int kSeekEvent = MPV_EVENT_SEEK;
constexpr int kRestartEvent = MPV_EVENT_PLAYBACK_RESTART;

}  // namespace

MpvPlayer::MpvPlayer(Options options)
    : options_(std::move(options)), driver_(options_.waitSeconds) {}

MpvPlayer::~MpvPlayer() { Close(); }

bool MpvPlayer::PreloadLibrary() { return LoadMpv() != nullptr; }

// A stream that holds MPEG video with a known frame rate opens; its pictures are counted here,
// once.
MediaOpenResult MpvPlayer::Open(const std::string& path) {
    Close();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return MediaOpenResult::NotFound;
    if (!S_ISREG(st.st_mode)) return MediaOpenResult::NotPlayable;
    const auto summary = WalkVideoStream(path);
    const auto rate = summary ? syntax::FrameRateOfCode(summary->frameRateCode) : std::nullopt;
    if (!summary || !HasMediaLength(*summary) || !rate) return MediaOpenResult::NotPlayable;
    path_ = path;
    summary_ = *summary;
    rateNum_ = rate->numerator;
    rateDen_ = rate->denominator;
    open_ = true;
    return MediaOpenResult::Opened;
}

MediaOpenResult MpvPlayer::OpenTrack(const std::string& path, const FileExtent& extent) {
    Close();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return MediaOpenResult::NotFound;
    if (!S_ISREG(st.st_mode)) return MediaOpenResult::NotPlayable;
    auto view = std::make_unique<TrackView>();
    view->stream = std::make_unique<TrackStream>(path, extent);
    if (!view->stream->Ok()) return MediaOpenResult::NotPlayable;
    // The walk reads the whole track, so every pack is known when the player reads it.
    const auto summary = WalkVideoStream(*view->stream);
    view->size = view->stream->Size();
    const auto rate = summary ? syntax::FrameRateOfCode(summary->frameRateCode) : std::nullopt;
    if (!summary || !HasMediaLength(*summary) || !rate || !view->stream->Ok())
        return MediaOpenResult::NotPlayable;
    path_ = path;
    summary_ = *summary;
    rateNum_ = rate->numerator;
    rateDen_ = rate->denominator;
    track_ = std::move(view);
    jointsSought_ = true;  // a Video-CD track is played as one part
    open_ = true;
    return MediaOpenResult::Opened;
}

void MpvPlayer::Close() {
    driver_.Destroy();
    open_ = false;
    path_.clear();
    summary_ = {};
    firstFrameTime_ = 0;
    windowHandle_ = 0;
    hasWindow_ = false;
    speed_ = 1000;
    state_ = PlayerState::Stopped;
    fullScreen_ = false;
    joined_ = {};
    jointsSought_ = false;
    track_.reset();
}

MediaLength MpvPlayer::Length() const {
    if (!open_) return {};
    // The walk's play time: each part of a joined stream at its own frame rate.
    return {summary_.pictures, summary_.playTimeMs, rateNum_, rateDen_};
}

void MpvPlayer::SetWakeupCallback(std::function<void()> callback) {
    wakeup_ = std::move(callback);
    driver_.SetWakeupCallback(wakeup_ ? &wakeup_ : nullptr);
}

void MpvPlayer::DrainEvents() {
    driver_.DrainEvents();
    if (driver_.TakeFullScreenEndRequest() && driver_.Running() && fullScreen_) LeaveFullScreen();
}

bool MpvPlayer::MakeWindowTopmost(const std::string& title) {
    if (title != kFullScreenWindowTitle || !driver_.Running() || !fullScreen_) return false;
    driver_.Set("ontop", "yes");
    return true;
}

bool MpvPlayer::EndFullScreen() {
    if (!driver_.Running() || !fullScreen_) return false;
    LeaveFullScreen();
    return true;
}

bool MpvPlayer::HasVideoOutput() const {
    if (!driver_.Running()) return false;
    const std::string vo = driver_.Text("current-vo");
    return !vo.empty() && vo != "null";
}

PlayerState MpvPlayer::State() {
    if (driver_.Running() && state_ == PlayerState::Playing && driver_.Flag("eof-reached") &&
        driver_.Text("loop-file") == "no")
        state_ = PlayerState::Stopped;
    return state_;
}

std::int64_t MpvPlayer::Position() { return CurrentFrame(); }

bool MpvPlayer::SetSpeed(std::int32_t thousandths) {
    if (!open_ || thousandths < kSlowestSpeed || thousandths > kFastestSpeed) return false;
    speed_ = thousandths;
    if (driver_.Running())
        driver_.Set("speed", FormatSeconds(static_cast<double>(thousandths) / 1000.0));
    return true;
}

// The picture goes into the native window `handle`. A running player re-creates its video output
// there and returns to its frame; the same window again (every layout of the window tells it)
// changes nothing.
void MpvPlayer::SetWindow(std::int64_t handle) {
    const bool changed = !hasWindow_ || windowHandle_ != handle;
    windowHandle_ = handle;
    hasWindow_ = true;
    if (driver_.Running() && changed && !fullScreen_) RecreateVideoOutput();
}

// The player draws into its window only once its video output is made anew there; that may move
// the position, so the player returns to its frame.
void MpvPlayer::RecreateVideoOutput() {
    const std::int64_t frame = CurrentFrame();
    driver_.SetInteger("wid", fullScreen_ || !hasWindow_ ? -1 : windowHandle_);
    driver_.Set("vid", "no");
    driver_.Set("vid", "auto");
    SeekExactly(frame);
}

// The player's own window, full screen and on top, takes the keyboard and the mouse so that Esc
// and a double-click can end it.
void MpvPlayer::EnterFullScreen() {
    fullScreen_ = true;
    driver_.Set("input-vo-keyboard", "yes");
    driver_.Set("input-cursor", "yes");
    driver_.Set("title", kFullScreenWindowTitle);
    // The screen's shape is nobody's choice of ratio: the picture keeps the stream's own there.
    driver_.Set("keepaspect", "yes");
    driver_.Set("fullscreen", "yes");
    RecreateVideoOutput();
}

void MpvPlayer::LeaveFullScreen() {
    fullScreen_ = false;
    driver_.Set("fullscreen", "no");
    driver_.Set("keepaspect", "no");
    driver_.Set("ontop", "no");
    driver_.Set("input-vo-keyboard", "no");
    driver_.Set("input-cursor", "no");
    RecreateVideoOutput();
}

bool MpvPlayer::Play(const PlayRequest& request) {
    const auto inRange = [this](std::optional<std::int64_t> f) {
        return !f || (*f >= 1 && *f <= summary_.pictures);
    };
    if (!inRange(request.from) || !inRange(request.to) || !StartPlayer()) return false;
    if (request.from) {
        if (!SeekExactly(*request.from)) return false;
    } else if (driver_.Flag("eof-reached") && !request.repeat) {
        SeekExactly(1);  // playing again from the end starts at the beginning
    }
    driver_.Set("end", request.to ? FormatSeconds(firstFrameTime_ +
                                                  (static_cast<double>(*request.to) - 0.5) / Fps())
                                  : std::string("none"));
    driver_.Set("loop-file", request.repeat ? "inf" : "no");
    // Full screen lasts until Esc or a double-click ends it; playing without the flag keeps it.
    if (request.fullScreen && !fullScreen_) EnterFullScreen();
    driver_.Set("pause", "no");
    state_ = PlayerState::Playing;
    return true;
}

bool MpvPlayer::Pause() { return SetPaused(true, PlayerState::Paused); }
bool MpvPlayer::Stop() { return SetPaused(true, PlayerState::Stopped); }

bool MpvPlayer::SetPaused(bool paused, PlayerState state) {
    if (!open_) return false;
    if (driver_.Running()) driver_.Set("pause", paused ? "yes" : "no");
    state_ = state;
    return true;
}

bool MpvPlayer::SeekToFrame(std::int64_t frame) {
    if (!open_ || frame < 1 || frame > summary_.pictures || !StartPlayer()) return false;
    driver_.Set("pause", "yes");
    state_ = PlayerState::Paused;
    // The frame already shown needs no seek (the window asks for it again after each step).
    if (CurrentFrame() == frame) return true;
    return SeekExactly(frame);
}

bool MpvPlayer::Step(std::int64_t count) {
    if (!open_) return false;
    const std::int64_t target = CurrentFrame() + count;
    if (target < 1 || target > summary_.pictures) return false;
    return SeekToFrame(target);
}

MpvDriver::OptionList MpvPlayer::CoreOptions() const {
    MpvDriver::OptionList o = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        // The picture fills the window it is given: the window's shape is the display ratio the
        // user chose, which is not always the stream's own.
        {"keepaspect", "no"}};
    // A video output that cannot be made would end the file (the player stops when no stream is
    // left to play); the null output after it keeps the positions and the sound going.
    o.emplace_back("vo", options_.videoOutput == "null" ? options_.videoOutput
                                                        : options_.videoOutput + ",null");
    if (!options_.audioOutput.empty()) o.emplace_back("ao", options_.audioOutput);
    // Exact seeks: the demuxer must start early enough to decode from the GOP's first picture.
    o.emplace_back("hr-seek", "yes");
    const double gopSeconds = static_cast<double>(summary_.longestGop) / Fps();
    o.emplace_back("hr-seek-demuxer-offset", FormatSeconds(std::max(1.0, gopSeconds + 0.5)));
    o.emplace_back("speed", FormatSeconds(speed_ / 1000.0));
    if (hasWindow_) o.emplace_back("wid", std::to_string(windowHandle_));
    for (const auto& option : options_.extraOptions) o.push_back(option);
    return o;
}

// A stream joined of parts is played through a view whose time stamps run on across the joints.
void MpvPlayer::FindJoints() {
    if (jointsSought_) return;
    jointsSought_ = true;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const auto ticks = static_cast<std::int64_t>(
        std::llround(90000.0 * static_cast<double>(rateDen_) / static_cast<double>(rateNum_)));
    if (auto joints = FindTimestampJoints(fd, ticks); joints && joints->Parts() > 1) {
        joined_.path = path_;
        joined_.joints = std::make_shared<const TimestampJoints>(std::move(*joints));
    }
    ::close(fd);
}

// A file that the player shows as something other than MPEG video is not ours to play. The track
// list, not the selected track: a video output that could not be made leaves the video track
// unselected, and the player still keeps the position.
bool MpvPlayer::ShowsMpegVideo() const {
    if (driver_.Text("file-format").find("mpeg") == std::string::npos) return false;
    const std::int64_t tracks = driver_.Integer("track-list/count");
    for (std::int64_t i = 0; i < tracks; ++i) {
        const std::string prefix = "track-list/" + std::to_string(i) + "/";
        const std::string codec = driver_.Text((prefix + "codec").c_str());
        if (driver_.Text((prefix + "type").c_str()) == "video" &&
            (codec == "mpeg1video" || codec == "mpeg2video"))
            return true;
    }
    return false;
}

bool MpvPlayer::StartPlayer() {
    if (driver_.Running()) return true;
    if (!open_ || !driver_.Create(CoreOptions())) return false;
    FindJoints();
    const std::string url = track_           ? ServeTrackStream(driver_.Core(), *track_)
                            : joined_.joints ? ServeJoinedStream(driver_.Core(), joined_)
                                             : std::string(path_);
    if (!driver_.Load(url) || !ShowsMpegVideo() || !driver_.WaitForEvent(kRestartEvent)) {
        driver_.Destroy();
        return false;
    }
    driver_.BindFullScreenEnd();
    firstFrameTime_ = driver_.Number("time-pos").value_or(0.0);
    if (wakeup_) driver_.SetWakeupCallback(&wakeup_);
    return true;
}

// An exact seek shows the first picture whose time stamp is at or after the target. The target
// is a quarter frame before the picture's own time, so that rounding of time stamps cannot skip
// it and the picture before it is never shown; then waits until the player has shown it.
bool MpvPlayer::SeekExactly(std::int64_t frame) {
    frame = std::clamp<std::int64_t>(frame, 1, std::max<std::int64_t>(summary_.pictures, 1));
    const double t = std::max(0.0, firstFrameTime_ + (static_cast<double>(frame) - 1.25) / Fps());
    const std::string target = FormatSeconds(t);
    if (!driver_.Command({"seek", target.c_str(), "absolute+exact"})) return false;
    if (!driver_.WaitForEvent(kSeekEvent) || !driver_.WaitForEvent(kRestartEvent)) return false;
    // The last picture is special: the player decodes on into the end of the file, then seeks
    // once more by itself and shows the last picture with eof-reached set. Until then time-pos
    // reads points on the way (the audio's, or an earlier picture's), so the seek has not
    // settled before eof-reached.
    if (frame == summary_.pictures)
        return driver_.WaitUntil(0.005,
                                 [this](const mpv_event&) { return driver_.Flag("eof-reached"); });
    return true;
}

std::int64_t MpvPlayer::CurrentFrame() const {
    if (!driver_.Running()) return 1;
    if (driver_.Flag("eof-reached")) return summary_.pictures;
    const auto t = driver_.Number("time-pos");
    if (!t) return 1;
    const auto frame = static_cast<std::int64_t>(std::llround((*t - firstFrameTime_) * Fps())) + 1;
    return std::clamp<std::int64_t>(frame, 1, std::max<std::int64_t>(summary_.pictures, 1));
}

}  // namespace tolvane
