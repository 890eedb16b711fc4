// One libmpv core: made with its options, loading one address, its properties set and read as
// text, flags and numbers, commands sent as argument arrays, and its events waited for or drained.
// It knows nothing of frames; MpvPlayer does.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace tolvane {

class MpvDriver {
  public:
    using OptionList = std::vector<std::pair<std::string, std::string>>;

    // `waitSeconds`: the longest wait for the core to settle after a command.
    explicit MpvDriver(double waitSeconds) : waitSeconds_(waitSeconds) {}
    ~MpvDriver() { Destroy(); }
    MpvDriver(const MpvDriver&) = delete;
    MpvDriver& operator=(const MpvDriver&) = delete;

    // Loads libmpv when it is not yet loaded, makes a core with these options (in this order) and
    // starts it; false when the library or the core cannot be had.
    bool Create(const OptionList& options);
    // Loads `url` and waits until the core has opened it; false when it cannot.
    bool Load(const std::string& url);
    void Destroy();
    bool Running() const { return core_ != nullptr; }
    mpv_handle* Core() const { return core_; }

    void Set(const char* name, const std::string& value);
    void SetInteger(const char* name, std::int64_t value);
    std::string Text(const char* name) const;
    bool Flag(const char* name) const;
    std::optional<double> Number(const char* name) const;
    std::int64_t Integer(const char* name) const;  // 0 when the core has no such value
    bool Command(std::initializer_list<const char*> words);

    bool WaitForEvent(int eventId, int* endFileError = nullptr);
    // Waits for the core's events until `done` says so (it is asked after each event, and every
    // `slice` seconds when none comes), an error ends the file, or the wait runs out.
    bool WaitUntil(double slice, const std::function<bool(const mpv_event&)>& done,
                   int* endFileError = nullptr);
    // Takes every waiting event without waiting.
    void DrainEvents();

    // Esc and a double-click in the core's own window send a message instead of their default
    // actions (the default bindings stay off: q would shut the core down).
    void BindFullScreenEnd();
    // Whether Esc or a double-click was seen since the last call.
    bool TakeFullScreenEndRequest() { return std::exchange(fullScreenEndAsked_, false); }

    // Called on libmpv's threads whenever the core has events (not after Destroy).
    void SetWakeupCallback(std::function<void()>* callback);

  private:
    void Notice(const mpv_event& e);

    double waitSeconds_;
    mpv_handle* core_ = nullptr;
    bool fullScreenEndAsked_ = false;
};

}  // namespace tolvane
