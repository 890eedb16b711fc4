// How a long operation reports its progress and learns whether to go on.
#pragma once

#include <cstdint>
#include <functional>

namespace tolvane {

// Told by a long operation (a copy, a batch, a conversion, a scan) each time it has moved on; the
// answer is whether to go on. An operation that is told to stop ends at once, as after a failure,
// and says so in its outcome.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    // `done` of `total` units (bytes, files, …) are behind; total is 0 when not known.
    virtual bool Progressed(std::uint64_t done, std::uint64_t total) = 0;
};

// A function as the observer.
class ProgressFunction : public ProgressObserver {
public:
    explicit ProgressFunction(std::function<bool(std::uint64_t, std::uint64_t)> f) : f_(std::move(f)) {}
    bool Progressed(std::uint64_t done, std::uint64_t total) override { return !f_ || f_(done, total); }

private:
    std::function<bool(std::uint64_t, std::uint64_t)> f_;
};

// True when there is no observer or it says go on.
inline bool GoOn(ProgressObserver* observer, std::uint64_t done, std::uint64_t total) {
    return observer == nullptr || observer->Progressed(done, total);
}

}  // namespace tolvane
