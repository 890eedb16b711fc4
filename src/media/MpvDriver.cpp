/*
 * Wraps one libmpv handle and calls it only through the functions LoadMpv bound, so Create must
 * succeed before any other member touches the core. Commands go out as null-terminated argument
 * arrays. Waits pull events until a chosen one arrives, a file ends in error, the core shuts down,
 * or the waitSeconds_ deadline passes. Every event pulled but not awaited goes through Notice,
 * which records the full-screen-end message for TakeFullScreenEndRequest.
 */
#include "media/MpvDriver.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <string_view>

#include "media/MpvLibrary.h"

namespace tolvane {
namespace {

// The message that the full-screen window's Esc and double-click bindings send.
constexpr const char* kFullScreenEndMessage = "tolvane-fullscreen-end";

// Only a client message whose first argument is this binding's message counts; any other script
// message is ignored.
bool IsFullScreenEnd(const mpv_event& e) {
    if (e.event_id != MPV_EVENT_CLIENT_MESSAGE) return false;
    const auto* msg = static_cast<const mpv_event_client_message*>(e.data);
    return msg->num_args >= 1 && std::string_view(msg->args[0]) == kFullScreenEndMessage;
}

}  // namespace

bool MpvDriver::Create(const OptionList& options) {
    // Any earlier core is torn down first, so a second Create replaces it.
    Destroy();
    // libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    if (!LoadMpv()) return false;
    mpv_handle* h = Mpv().create();
    if (!h) return false;
    // The results of setting options are not checked: a rejected option does not stop creation,
    // and only initialize decides success.
    for (const auto& [name, value] : options)
        Mpv().set_option_string(h, name.c_str(), value.c_str());
    // A core that fails to initialize is destroyed here, so core_ stays null and Running() stays
    // false.
    if (Mpv().initialize(h) < 0) {
        Mpv().terminate_destroy(h);
        return false;
    }
    core_ = h;
    return true;
}

bool MpvDriver::Load(const std::string& url) {
    int error = 0;
    // The end-of-file error is taken only so that WaitUntil has somewhere to write it; only the
    // outcome is returned.
    return Command({"loadfile", url.c_str()}) && WaitForEvent(MPV_EVENT_FILE_LOADED, &error);
}

void MpvDriver::Destroy() {
    if (!core_) return;
    // The wakeup callback is detached before the core is destroyed, so the caller's function
    // pointer is not kept by a core that is going away.
    Mpv().set_wakeup_callback(core_, nullptr, nullptr);
    Mpv().terminate_destroy(core_);
    core_ = nullptr;
}

void MpvDriver::Set(const char* name, const std::string& value) {
    Mpv().set_property_string(core_, name, value.c_str());
}

void MpvDriver::SetInteger(const char* name, std::int64_t value) {
    Mpv().set_property(core_, name, MPV_FORMAT_INT64, &value);
}

std::string MpvDriver::Text(const char* name) const {
    char* s = Mpv().get_property_string(core_, name);
    if (!s) return {};
    std::string out = s;
    Mpv().free(s);
    return out;
}

bool MpvDriver::Flag(const char* name) const {
    int flag = 0;
    return Mpv().get_property(core_, name, MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

std::optional<double> MpvDriver::Number(const char* name) const {
    double value = 0;
    if (Mpv().get_property(core_, name, MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
    return value;
}

std::int64_t MpvDriver::Integer(const char* name) const {
    std::int64_t value = 0;
    // A failed get leaves value at 0, and that 0 is returned.
    Mpv().get_property(core_, name, MPV_FORMAT_INT64, &value);
    return value;
}

bool MpvDriver::Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    // libmpv reads the argument array up to a null pointer.
    args.push_back(nullptr);
    return Mpv().command(core_, args.data()) >= 0;
}

bool MpvDriver::WaitForEvent(int eventId, int* endFileError) {
    return WaitUntil(
        0.05, [eventId](const mpv_event& e) { return e.event_id == eventId; }, endFileError);
}

bool MpvDriver::WaitUntil(double slice, const std::function<bool(const mpv_event&)>& done,
                          int* endFileError) {
    // There is one deadline for the whole wait: events that do not satisfy done do not extend it,
    // so a stream of other events cannot keep the wait going past waitSeconds_.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds_);
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // Waiting at most slice seconds returns MPV_EVENT_NONE on a timeout, and that event is
        // passed to done as well, so done is asked at least that often.
        const mpv_event* e = Mpv().wait_event(core_, std::min(left, slice));
        // The awaited event itself does not go through Notice.
        if (done(*e)) return true;
        Notice(*e);
        if (e->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(e->data);
            // An end of file for any other reason, such as the stream's end, does not stop the
            // wait.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                if (endFileError) *endFileError = end->error;
                return false;
            }
        }
        if (e->event_id == MPV_EVENT_SHUTDOWN) return false;
    }
}

void MpvDriver::DrainEvents() {
    if (!core_) return;
    for (;;) {
        // A timeout of 0 returns at once, and MPV_EVENT_NONE means the queue is empty.
        const mpv_event* e = Mpv().wait_event(core_, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        Notice(*e);
    }
}

void MpvDriver::Notice(const mpv_event& e) {
    if (IsFullScreenEnd(e)) fullScreenEndAsked_ = true;
}

void MpvDriver::BindFullScreenEnd() {
    // Both keys send the same script message, and "force" lets this section's bindings take
    // precedence over other bindings of those keys.
    const std::string bindings = std::string("ESC script-message ") + kFullScreenEndMessage +
                                 "\nMBTN_LEFT_DBL script-message " + kFullScreenEndMessage;
    Command({"define-section", "tolvane-fullscreen", bindings.c_str(), "force"});
    Command({"enable-section", "tolvane-fullscreen"});
}

void MpvDriver::SetWakeupCallback(std::function<void()>* callback) {
    if (!core_) return;
    if (!callback) {
        Mpv().set_wakeup_callback(core_, nullptr, nullptr);
        return;
    }
    // The std::function is passed as libmpv's opaque data pointer, so the caller must keep it
    // alive while it is set; an empty function is skipped.
    Mpv().set_wakeup_callback(
        core_,
        [](void* data) {
            auto* call = static_cast<std::function<void()>*>(data);
            if (*call) (*call)();
        },
        callback);
}

}  // namespace tolvane
