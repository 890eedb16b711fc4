/*
 * Runs one frame count at a time on a worker thread and carries its progress and its result back
 * to this object's thread as queued calls. Start stops any earlier count, notes the current
 * generation and the callbacks, and launches the worker. Every queued call checks that its
 * generation still equals generation_ and that running_ is set, so news from a stopped or replaced
 * count is dropped. Stop raises stop_, which makes the progress observer answer false, joins the
 * worker and advances the generation. Deliver joins the finished worker and hands the result to
 * finished_ once.
 */
#include "app/ui/BackgroundCount.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "common/Progress.h"

namespace tolvane {
namespace {

// Niceness given to the worker thread; a higher niceness means a lower scheduling priority.
constexpr int kCountNiceness = 10;

}  // namespace

void BackgroundCount::Start(const std::string& path, FrameCounter counter,
                            std::function<void(int)> progressed,
                            std::function<void(const FrameCount&)> finished) {
    Stop();
    // Captured by the worker and by each queued call; Stop and Deliver advance generation_, so
    // calls this count posts after that find a mismatch and do nothing.
    const std::uint64_t generation = generation_;
    running_ = true;
    progressed_ = std::move(progressed);
    finished_ = std::move(finished);
    worker_ = std::thread([this, generation, path, counter = std::move(counter)] {
        // The window and the display server come first: on a busy processor the count waits,
        // never the window's drawing.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kCountNiceness);
        // Last percent posted, starting at -1 so that the first report, even 0, is posted; after
        // that a percent is posted only when it changes, so done 1, 2 and 3 of 1000 all give 0 and
        // post once.
        int told = -1;
        ProgressFunction observer([&](std::uint64_t done, std::uint64_t total) {
            if (stop_.load()) return false;
            // Whole percent, with done clamped to total and a zero total giving 0: done 250 of
            // 1000 gives 25, and done 1200 of 1000 gives 100.
            const int percent =
                total == 0 ? 0
                           : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
            if (percent != told) {
                told = percent;
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, percent] {
                        if (generation == generation_ && running_ && progressed_)
                            progressed_(percent);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        });
        // The whole count runs on the worker; a stopped count still returns here and posts its
        // result, which Deliver's generation check then discards.
        const FrameCount count = counter(path, observer);
        QMetaObject::invokeMethod(
            this, [this, generation, count] { Deliver(generation, count); }, Qt::QueuedConnection);
    });
}

void BackgroundCount::Deliver(std::uint64_t generation, const FrameCount& count) {
    // Drops the result of a count that was stopped or replaced.
    if (generation != generation_ || !running_) return;
    // The thread's last act was to post this call.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    // Advanced so that progress calls of this count that are still queued are dropped.
    ++generation_;
    // finished_ is moved out and progressed_ cleared before the call, so a callback that calls
    // Start again finds the object idle and keeps its new callbacks.
    const auto finished = std::move(finished_);
    progressed_ = nullptr;
    if (finished) finished(count);
}

void BackgroundCount::Stop() {
    // Raised before the join so that the observer's next call answers false, and lowered after it
    // so that the next count starts unstopped.
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
    stop_.store(false);
    // Only a running count needs its generation advanced to invalidate its queued calls.
    if (running_) ++generation_;
    running_ = false;
    progressed_ = nullptr;
    finished_ = nullptr;
}

}  // namespace tolvane
