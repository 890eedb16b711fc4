// A frame count beside the window's thread: one at a time; its progress and its result are handed
// to the window's thread, and a count that was stopped tells nothing at all.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "analysis/FrameCount.h"

namespace tolvane {

class BackgroundCount : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundCount(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundCount() override { Stop(); }
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // Counts `path` with `counter` on a thread of its own (a count under way is stopped first).
    // `progressed` is told the whole percent whenever it changes and `finished` the result, both
    // on this object's thread and never after Stop.
    void Start(const std::string& path, FrameCounter counter, std::function<void(int)> progressed,
               std::function<void(const FrameCount&)> finished);
    // Stops the count under way and waits for its thread, which sees the stop at its next block.
    void Stop();
    bool Running() const { return running_; }

  private:
    void Deliver(std::uint64_t generation, const FrameCount& count);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::uint64_t generation_ = 0;  // of the count whose news is still wanted
    bool running_ = false;
    std::function<void(int)> progressed_;
    std::function<void(const FrameCount&)> finished_;
};

}  // namespace tolvane
