// A player for tests of the windows: it keeps a media of a given length, a position, a state, a
// speed and the window it draws into, refuses what a real player refuses (frames and speeds out of
// range, anything before an open), and records each call by its kind, so that a test can ask how
// often something was asked for without reading a transcript.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "media/Player.h"

namespace tolvane::test {

class FakePlayer : public Player {
  public:
    enum class Call {
        Open,
        OpenTrack,
        Close,
        Play,
        Pause,
        Stop,
        Seek,
        Step,
        Speed,
        Window,
        EndFullScreen
    };

    // The media a successful open gives, and the files that do not open.
    MediaLength length{60, 2002, 30000, 1001};
    std::map<std::string, MediaOpenResult> refusedFiles;
    std::set<std::int32_t> refusedSpeeds;  // besides those out of range

    // What the player stands at now.
    bool open = false;
    std::string path;
    std::optional<FileExtent> track;  // the extent of a disc image's track opened in place
    std::int64_t position = 1;
    PlayerState state = PlayerState::Stopped;
    std::int32_t speed = 1000;
    bool repeat = false;
    bool fullScreen = false;
    std::int64_t window = 0;
    std::vector<Call> calls;

    std::size_t Count(Call call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

    MediaOpenResult Open(const std::string& file) override {
        calls.push_back(Call::Open);
        Reset();
        const auto it = refusedFiles.find(file);
        if (it != refusedFiles.end()) return it->second;
        open = true;
        path = file;
        return MediaOpenResult::Opened;
    }
    MediaOpenResult OpenTrack(const std::string& file, const FileExtent& extent) override {
        calls.push_back(Call::OpenTrack);
        Reset();
        const auto it = refusedFiles.find(file);
        if (it != refusedFiles.end()) return it->second;
        open = true;
        path = file;
        track = extent;
        return MediaOpenResult::Opened;
    }
    void Close() override {
        calls.push_back(Call::Close);
        Reset();
    }
    bool IsOpen() const override { return open; }
    MediaLength Length() const override { return open ? length : MediaLength{}; }
    bool Play(const PlayRequest& request) override {
        calls.push_back(Call::Play);
        if (!open) return false;
        if (request.from) position = *request.from;
        repeat = request.repeat;
        fullScreen = fullScreen || request.fullScreen;
        state = PlayerState::Playing;
        return true;
    }
    bool Pause() override {
        calls.push_back(Call::Pause);
        if (open) state = PlayerState::Paused;
        return open;
    }
    bool Stop() override {
        calls.push_back(Call::Stop);
        if (open) state = PlayerState::Stopped;
        return open;
    }
    bool SeekToFrame(std::int64_t frame) override {
        calls.push_back(Call::Seek);
        return Show(frame);
    }
    bool Step(std::int64_t count) override {
        calls.push_back(Call::Step);
        return Show(position + count);
    }
    bool SetSpeed(std::int32_t thousandths) override {
        calls.push_back(Call::Speed);
        if (!open || thousandths < kSlowestSpeed || thousandths > kFastestSpeed ||
            refusedSpeeds.count(thousandths))
            return false;
        speed = thousandths;
        return true;
    }
    void SetWindow(std::int64_t handle) override {
        calls.push_back(Call::Window);
        window = handle;
    }
    bool EndFullScreen() override {
        calls.push_back(Call::EndFullScreen);
        return std::exchange(fullScreen, false);
    }
    std::int64_t Position() override { return position; }
    PlayerState State() override { return state; }

  private:
    bool Show(std::int64_t frame) {
        if (!open || frame < 1 || frame > length.frames) return false;
        position = frame;
        state = PlayerState::Paused;
        return true;
    }
    void Reset() {
        open = false;
        path.clear();
        track.reset();
        position = 1;
        state = PlayerState::Stopped;
        speed = 1000;
        repeat = false;
        fullScreen = false;
        window = 0;
    }
};

}  // namespace tolvane::test
