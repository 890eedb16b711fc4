#include "media/MpvMediaService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>

#include "common/AsciiCase.h"
#include "common/Numbers.h"
#include "media/ContinuousTimestamps.h"
#include "media/JoinedStreamReader.h"
#include "media/MediaLength.h"
#include "media/MpvLibrary.h"
#include "syntax/CodeTables.h"

namespace tolvane {

struct MpvMediaService::Media {
    std::string path;
    VideoStreamSummary summary;
    std::int64_t rateNum = 0, rateDen = 1;
    bool frames = false;  // time format frames (else milliseconds)
    mpv_handle* player = nullptr;
    double firstFrameTime = 0;  // time of the first picture; positions count from it
    std::int64_t windowHandle = 0;
    bool hasWindow = false;
    std::int32_t speed = 1000;
    std::string mode = "stopped";
    bool fullScreen = false;  // the picture is in the player's own full-screen window
    // A stream joined of parts whose clocks restart: the player reads it through a view whose time
    // stamps run on across the joints (no joints for a stream of one part). Found when the first
    // player starts.
    JoinedView joined;
    bool jointsSought = false;

    double Fps() const { return static_cast<double>(rateNum) / static_cast<double>(rateDen); }
};

namespace {

// Splits a command into words at blanks; a word in double quotes may hold blanks. Only the file
// path of "open" is quoted, and a file name here may itself hold double quotes, so the quoted
// word runs to the last double quote of the command.
std::vector<std::string> SplitWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < command.size()) {
        if (command[i] == ' ' || command[i] == '\t') {
            ++i;
            continue;
        }
        if (command[i] == '"') {
            const std::size_t last = command.rfind('"');
            const std::size_t end = last > i ? last : std::string::npos;
            words.push_back(
                command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? command.size() : end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < command.size() && command[end] != ' ' && command[end] != '\t') ++end;
        words.push_back(command.substr(i, end - i));
        i = end;
    }
    return words;
}

bool ParseInteger(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

std::string FormatSeconds(double seconds) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

void SetOption(mpv_handle* h, const char* name, const std::string& value) {
    Mpv().set_option_string(h, name, value.c_str());
}

void SetProperty(mpv_handle* h, const char* name, const std::string& value) {
    Mpv().set_property_string(h, name, value.c_str());
}

std::string GetString(mpv_handle* h, const char* name) {
    char* s = Mpv().get_property_string(h, name);
    if (!s) return {};
    std::string out = s;
    Mpv().free(s);
    return out;
}

bool GetFlag(mpv_handle* h, const char* name) {
    int flag = 0;
    return Mpv().get_property(h, name, MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

}  // namespace

MpvMediaService::MpvMediaService() : MpvMediaService(Options{}) {}

bool MpvMediaService::PreloadLibrary() { return LoadMpv() != nullptr; }
MpvMediaService::MpvMediaService(Options options) : options_(std::move(options)) {}

MpvMediaService::~MpvMediaService() {
    for (auto& [alias, m] : media_) StopPlayer(*m);
}

void MpvMediaService::SetWakeupCallback(std::function<void()> callback) {
    wakeup_ = std::move(callback);
}

namespace {
// The message that the full-screen window's Esc and double-click bindings send.
constexpr const char* kFullScreenEndMessage = "tolvane-fullscreen-end";

bool IsFullScreenEnd(const mpv_event* e) {
    if (e->event_id != MPV_EVENT_CLIENT_MESSAGE) return false;
    const auto* msg = static_cast<const mpv_event_client_message*>(e->data);
    return msg->num_args >= 1 && std::string_view(msg->args[0]) == kFullScreenEndMessage;
}
}  // namespace

void MpvMediaService::DrainEvents() {
    for (auto& [alias, m] : media_) {
        if (!m->player) continue;
        for (;;) {
            const mpv_event* e = Mpv().wait_event(m->player, 0);
            if (e->event_id == MPV_EVENT_NONE) break;
            if (IsFullScreenEnd(e)) fullScreenEndAsked_ = true;
        }
    }
    if (!fullScreenEndAsked_) return;
    fullScreenEndAsked_ = false;
    for (auto& [alias, m] : media_)
        if (m->player && m->fullScreen) LeaveFullScreen(*m);
}

MpvMediaService::Media* MpvMediaService::Find(const std::string& alias) {
    const auto it = media_.find(AsciiLower(alias));
    return it == media_.end() ? nullptr : it->second.get();
}

bool MpvMediaService::MakeWindowTopmost(const std::string& title) {
    if (title != kFullScreenTitle) return false;
    bool found = false;
    for (auto& [alias, m] : media_) {
        if (m->player && m->fullScreen) {
            SetProperty(m->player, "ontop", "yes");
            found = true;
        }
    }
    return found;
}

bool MpvMediaService::EndFullScreen(const std::string& alias) {
    Media* m = Find(alias);
    if (!m || !m->player || !m->fullScreen) return false;
    LeaveFullScreen(*m);
    return true;
}

std::optional<MpvMediaService::Picture> MpvMediaService::ShownPicture(const std::string& alias) {
    Media* m = Find(alias);
    if (!m || !m->player) return std::nullopt;
    const char* args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result{};
    if (Mpv().command_ret(m->player, args, &result) < 0) return std::nullopt;
    Picture picture;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            const std::string_view key = result.u.list->keys[i];
            const mpv_node& v = result.u.list->values[i];
            if (v.format == MPV_FORMAT_INT64) {
                if (key == "w") picture.width = static_cast<int>(v.u.int64);
                if (key == "h") picture.height = static_cast<int>(v.u.int64);
                if (key == "stride") picture.stride = static_cast<int>(v.u.int64);
            } else if (v.format == MPV_FORMAT_BYTE_ARRAY && key == "data") {
                const auto* data = static_cast<const unsigned char*>(v.u.ba->data);
                picture.bytes.assign(data, data + v.u.ba->size);
            }
        }
    }
    Mpv().free_node_contents(&result);
    if (picture.bytes.empty()) return std::nullopt;
    return picture;
}

bool MpvMediaService::HasVideoOutput(const std::string& alias) {
    Media* m = Find(alias);
    if (!m || !m->player) return false;
    const std::string vo = GetString(m->player, "current-vo");
    return !vo.empty() && vo != "null";
}

std::optional<std::string> MpvMediaService::ErrorText(std::int32_t code) {
    switch (code) {
        case kMediaErrInvalidDeviceId:
            return "Invalid device ID. Use the alias that was given when the device was opened.";
        case kMediaErrUnrecognizedKeyword:
            return "The command contains an unrecognized keyword.";
        case kMediaErrUnrecognizedCommand:
            return "The command is not recognized.";
        case kMediaErrHardware:
            return "The media player could not be started.";
        case kMediaErrInvalidDeviceName:
            return "The specified device is not open or is not recognized.";
        case kMediaErrMissingParameter:
            return "The command requires a parameter that was not given.";
        case kMediaErrUnsupportedFunction:
            return "The device does not support this command.";
        case kMediaErrFileNotFound:
            return "The specified file cannot be found.";
        case kMediaErrBadInteger:
            return "An integer in the command was invalid or missing.";
        case kMediaErrOutOfRange:
            return "The specified parameter is out of range for the command.";
        case kMediaErrDuplicateAlias:
            return "The specified alias is already in use.";
        case kMediaErrBadTimeFormat:
            return "The specified time format is invalid.";
        case kMediaErrInvalidFile:
            return "The specified file cannot be played. It may be damaged or not MPEG video.";
        default:
            return std::nullopt;
    }
}

std::int32_t MpvMediaService::SendCommand(const std::string& command, std::string& reply) {
    reply.clear();
    const Words w = SplitWords(command);
    if (w.empty()) return kMediaErrUnrecognizedCommand;
    const std::string verb = AsciiLower(w[0]);
    if (verb == "open") return Open(w);
    if (verb == "close") return Close(w);
    static const char* const kKnown[] = {"play", "pause",  "stop", "resume", "seek",
                                         "set",  "window", "put",  "status"};
    if (std::find(std::begin(kKnown), std::end(kKnown), verb) == std::end(kKnown))
        return kMediaErrUnrecognizedCommand;
    if (w.size() < 2) return kMediaErrMissingParameter;
    const auto it = media_.find(AsciiLower(w[1]));
    if (it == media_.end()) return kMediaErrInvalidDeviceName;
    Media& m = *it->second;
    if (verb == "play") return Play(m, w);
    if (verb == "pause") return SetPaused(m, true, "paused");
    if (verb == "stop") return SetPaused(m, true, "stopped");
    if (verb == "resume") return SetPaused(m, false, "playing");
    if (verb == "seek") return Seek(m, w);
    if (verb == "set") return Set(m, w);
    if (verb == "window") return Window(m, w);
    if (verb == "put") return Put(m, w);
    return Status(m, w, reply);
}

// open "PATH" alias NAME: succeeds only for a stream that holds MPEG video with a known frame
// rate; the pictures are counted here, once.
std::int32_t MpvMediaService::Open(const Words& w) {
    if (w.size() < 2) return kMediaErrMissingParameter;
    std::string alias = AsciiLower(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
        const std::string key = AsciiLower(w[i]);
        if ((key == "alias" || key == "type") && i + 1 < w.size()) {
            if (key == "alias") alias = AsciiLower(w[i + 1]);
            ++i;
        } else if (key != "shareable" && key != "wait") {
            return kMediaErrUnrecognizedKeyword;
        }
    }
    if (media_.count(alias)) return kMediaErrDuplicateAlias;
    struct stat st {};
    if (::stat(w[1].c_str(), &st) != 0) return kMediaErrFileNotFound;
    if (!S_ISREG(st.st_mode)) return kMediaErrInvalidFile;
    auto m = std::make_unique<Media>();
    m->path = w[1];
    const auto summary = WalkVideoStream(m->path);
    const auto rate = summary ? syntax::FrameRateOfCode(summary->frameRateCode) : std::nullopt;
    if (!summary || !HasMediaLength(*summary) || !rate) return kMediaErrInvalidFile;
    m->rateNum = rate->numerator;
    m->rateDen = rate->denominator;
    m->summary = *summary;
    media_.emplace(alias, std::move(m));
    return 0;
}

std::int32_t MpvMediaService::Close(const Words& w) {
    if (w.size() < 2) return kMediaErrMissingParameter;
    const std::string alias = AsciiLower(w[1]);
    if (alias == "all") {
        for (auto& [name, m] : media_) StopPlayer(*m);
        media_.clear();
        return 0;
    }
    const auto it = media_.find(alias);
    if (it == media_.end()) return kMediaErrInvalidDeviceName;
    StopPlayer(*it->second);
    media_.erase(it);
    return 0;
}

std::int64_t MpvMediaService::LengthInUnit(const Media& m) const {
    if (m.frames) return m.summary.pictures;
    // The walk's play time: each part of a joined stream at its own frame rate.
    return m.summary.playTimeMs;
}

std::int32_t MpvMediaService::Status(Media& m, const Words& w, std::string& reply) {
    std::string item;
    for (std::size_t i = 2; i < w.size(); ++i) item += (i > 2 ? " " : "") + AsciiLower(w[i]);
    if (item == "length") {
        reply = std::to_string(LengthInUnit(m));
    } else if (item == "position") {
        const std::int64_t frame = CurrentFrame(m);
        reply = std::to_string(
            m.frames ? frame
                     : static_cast<std::int64_t>(std::llround((frame - 1) * 1000.0 / m.Fps())));
    } else if (item == "mode") {
        if (m.player && m.mode == "playing" && GetFlag(m.player, "eof-reached") &&
            GetString(m.player, "loop-file") == "no")
            m.mode = "stopped";
        reply = m.mode;
    } else if (item == "media present") {
        reply = "true";
    } else if (item == "time format") {
        reply = m.frames ? "frames" : "milliseconds";
    } else if (item == "number of tracks" || item == "current track") {
        reply = "1";
    } else if (item.rfind("position track", 0) == 0) {
        reply = m.frames ? "1" : "0";
    } else {
        return item.empty() ? kMediaErrMissingParameter : kMediaErrUnrecognizedKeyword;
    }
    return 0;
}

std::int32_t MpvMediaService::Set(Media& m, const Words& w) {
    if (w.size() >= 5 && AsciiLower(w[2]) == "time" && AsciiLower(w[3]) == "format") {
        const std::string format = AsciiLower(w[4]);
        if (format == "milliseconds" || format == "ms")
            m.frames = false;
        else if (format == "frames")
            m.frames = true;
        else
            return kMediaErrBadTimeFormat;
        return 0;
    }
    if (w.size() >= 4 && AsciiLower(w[2]) == "speed") {
        std::int64_t speed = 0;
        if (!ParseInteger(w[3], speed)) return kMediaErrBadInteger;
        // The player takes 0.01 to 100 times the normal speed.
        if (speed < 10 || speed > 100000) return kMediaErrOutOfRange;
        m.speed = static_cast<std::int32_t>(speed);
        if (m.player)
            SetProperty(m.player, "speed", FormatSeconds(static_cast<double>(speed) / 1000.0));
        return 0;
    }
    return w.size() < 3 ? kMediaErrMissingParameter : kMediaErrUnrecognizedKeyword;
}

// window NAME handle N: the picture goes into the native window N. A running player re-creates
// its video output there and returns to its frame.
std::int32_t MpvMediaService::Window(Media& m, const Words& w) {
    if (w.size() < 4 || AsciiLower(w[2]) != "handle") return kMediaErrMissingParameter;
    std::int64_t handle = 0;
    if (!ParseInteger(w[3], handle)) return kMediaErrBadInteger;
    // The same window again (every layout of the window tells it) changes nothing.
    const bool changed = !m.hasWindow || m.windowHandle != handle;
    m.windowHandle = handle;
    m.hasWindow = true;
    if (m.player && changed && !m.fullScreen) RecreateVideoOutput(m);
    return 0;
}

// put NAME destination at X Y W H: the picture always fills the window it is given, so the
// caller places and sizes that window; the rectangle is checked and accepted.
std::int32_t MpvMediaService::Put(Media&, const Words& w) {
    if (w.size() < 8 || AsciiLower(w[2]) != "destination" || AsciiLower(w[3]) != "at")
        return kMediaErrMissingParameter;
    for (std::size_t i = 4; i < 8; ++i) {
        std::int64_t v = 0;
        if (!ParseInteger(w[i], v)) return kMediaErrBadInteger;
    }
    return 0;
}

// The player draws into its window only once its video output is made anew there; that may move
// the position, so the player returns to its frame.
void MpvMediaService::RecreateVideoOutput(Media& m) {
    const std::int64_t frame = CurrentFrame(m);
    std::int64_t wid = m.fullScreen || !m.hasWindow ? -1 : m.windowHandle;
    Mpv().set_property(m.player, "wid", MPV_FORMAT_INT64, &wid);
    SetProperty(m.player, "vid", "no");
    SetProperty(m.player, "vid", "auto");
    SeekToFrame(m, frame);
}

// The player's own window, full screen and on top, takes the keyboard and the mouse so that Esc
// and a double-click can end it.
void MpvMediaService::EnterFullScreen(Media& m) {
    m.fullScreen = true;
    SetProperty(m.player, "input-vo-keyboard", "yes");
    SetProperty(m.player, "input-cursor", "yes");
    SetProperty(m.player, "title", kFullScreenTitle);
    // The screen's shape is nobody's choice of ratio: the picture keeps the stream's own there.
    SetProperty(m.player, "keepaspect", "yes");
    SetProperty(m.player, "fullscreen", "yes");
    RecreateVideoOutput(m);
}

void MpvMediaService::LeaveFullScreen(Media& m) {
    m.fullScreen = false;
    SetProperty(m.player, "fullscreen", "no");
    SetProperty(m.player, "keepaspect", "no");
    SetProperty(m.player, "ontop", "no");
    SetProperty(m.player, "input-vo-keyboard", "no");
    SetProperty(m.player, "input-cursor", "no");
    RecreateVideoOutput(m);
}

std::int32_t MpvMediaService::Play(Media& m, const Words& w) {
    std::optional<std::int64_t> from, to;
    bool repeat = false, fullscreen = false;
    for (std::size_t i = 2; i < w.size(); ++i) {
        const std::string key = AsciiLower(w[i]);
        if ((key == "from" || key == "to") && i + 1 < w.size()) {
            std::int64_t v = 0;
            if (!ParseInteger(w[++i], v)) return kMediaErrBadInteger;
            (key == "from" ? from : to) = v;
        } else if (key == "repeat") {
            repeat = true;
        } else if (key == "fullscreen") {
            fullscreen = true;
        } else if (key != "wait" && key != "notify") {
            return kMediaErrUnrecognizedKeyword;
        }
    }
    if (const std::int32_t rc = StartPlayer(m); rc != 0) return rc;
    auto toFrame = [&](std::int64_t v) {
        return m.frames ? v
                        : static_cast<std::int64_t>(
                              std::floor(static_cast<double>(v) * m.Fps() / 1000.0)) +
                              1;
    };
    if (from) {
        if (const std::int32_t rc = SeekToFrame(m, toFrame(*from)); rc != 0) return rc;
    } else if (GetFlag(m.player, "eof-reached") && !repeat) {
        SeekToFrame(m, 1);  // playing again from the end starts at the beginning
    }
    SetProperty(
        m.player, "end",
        to ? FormatSeconds(m.firstFrameTime + (static_cast<double>(toFrame(*to)) - 0.5) / m.Fps())
           : std::string("none"));
    SetProperty(m.player, "loop-file", repeat ? "inf" : "no");
    // Full screen lasts until Esc or a double-click ends it; playing without the flag keeps it.
    if (fullscreen && !m.fullScreen) EnterFullScreen(m);
    SetProperty(m.player, "pause", "no");
    m.mode = "playing";
    return 0;
}

std::int32_t MpvMediaService::SetPaused(Media& m, bool paused, const char* mode) {
    if (!m.player) {
        if (!paused) return StartPlayer(m) == 0 ? SetPaused(m, false, mode) : kMediaErrHardware;
        m.mode = mode;
        return 0;
    }
    SetProperty(m.player, "pause", paused ? "yes" : "no");
    m.mode = mode;
    return 0;
}

std::int32_t MpvMediaService::Seek(Media& m, const Words& w) {
    if (w.size() < 4 || AsciiLower(w[2]) != "to") return kMediaErrMissingParameter;
    const std::string where = AsciiLower(w[3]);
    std::int64_t frame = 0;
    if (where == "start") {
        frame = 1;
    } else if (where == "end") {
        frame = m.summary.pictures;
    } else {
        std::int64_t v = 0;
        if (!ParseInteger(w[3], v)) return kMediaErrBadInteger;
        if (v < 0 || v > LengthInUnit(m)) return kMediaErrOutOfRange;
        frame =
            m.frames
                ? std::max<std::int64_t>(v, 1)
                : static_cast<std::int64_t>(std::floor(static_cast<double>(v) * m.Fps() / 1000.0)) +
                      1;
        frame = std::min(frame, m.summary.pictures);
    }
    if (const std::int32_t rc = StartPlayer(m); rc != 0) return rc;
    SetProperty(m.player, "pause", "yes");
    m.mode = "paused";
    // The frame already shown needs no seek (the window asks for it again after each step).
    if (CurrentFrame(m) == frame) return 0;
    return SeekToFrame(m, frame);
}

bool MpvMediaService::WaitForEvent(mpv_handle* h, int eventId, int* endFileError) {
    return WaitUntil(
        h, 0.05, [eventId](const mpv_event& e) { return e.event_id == eventId; }, endFileError);
}

bool MpvMediaService::WaitUntil(mpv_handle* h, double slice,
                                const std::function<bool(const mpv_event&)>& done,
                                int* endFileError) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.waitSeconds);
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        const mpv_event* e = Mpv().wait_event(h, std::min(left, slice));
        if (done(*e)) return true;
        if (IsFullScreenEnd(e)) fullScreenEndAsked_ = true;
        if (e->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(e->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                if (endFileError) *endFileError = end->error;
                return false;
            }
        }
        if (e->event_id == MPV_EVENT_SHUTDOWN) return false;
    }
}

std::int32_t MpvMediaService::StartPlayer(Media& m) {
    if (m.player) return 0;
    // libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    if (!LoadMpv()) return kMediaErrHardware;
    mpv_handle* h = Mpv().create();
    if (!h) return kMediaErrHardware;
    SetOption(h, "config", "no");
    SetOption(h, "terminal", "no");
    SetOption(h, "load-scripts", "no");
    SetOption(h, "osc", "no");
    SetOption(h, "input-default-bindings", "no");
    SetOption(h, "input-vo-keyboard", "no");
    SetOption(h, "input-cursor", "no");
    SetOption(h, "idle", "yes");
    SetOption(h, "keep-open", "yes");
    SetOption(h, "pause", "yes");
    // The picture fills the window it is given: the window's shape is the display ratio the user
    // chose, which is not always the stream's own.
    SetOption(h, "keepaspect", "no");
    // A video output that cannot be made would end the file (the player stops when no stream is
    // left to play); the null output after it keeps the positions and the sound going.
    SetOption(
        h, "vo",
        options_.videoOutput == "null" ? options_.videoOutput : options_.videoOutput + ",null");
    if (!options_.audioOutput.empty()) SetOption(h, "ao", options_.audioOutput);
    // Exact seeks: the demuxer must start early enough to decode from the GOP's first picture.
    SetOption(h, "hr-seek", "yes");
    const double gopSeconds = static_cast<double>(m.summary.longestGop) / m.Fps();
    SetOption(h, "hr-seek-demuxer-offset", FormatSeconds(std::max(1.0, gopSeconds + 0.5)));
    SetOption(h, "speed", FormatSeconds(m.speed / 1000.0));
    if (m.hasWindow) SetOption(h, "wid", std::to_string(m.windowHandle));
    for (const auto& [name, value] : options_.extraOptions) SetOption(h, name.c_str(), value);
    if (Mpv().initialize(h) < 0) {
        Mpv().terminate_destroy(h);
        return kMediaErrHardware;
    }
    if (!m.jointsSought) {
        m.jointsSought = true;
        const int fd = ::open(m.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const auto ticks = static_cast<std::int64_t>(std::llround(
                90000.0 * static_cast<double>(m.rateDen) / static_cast<double>(m.rateNum)));
            if (auto joints = FindTimestampJoints(fd, ticks); joints && joints->Parts() > 1) {
                m.joined.path = m.path;
                m.joined.joints = std::make_shared<const TimestampJoints>(std::move(*joints));
            }
            ::close(fd);
        }
    }
    std::string url = m.path;
    if (m.joined.joints) url = ServeJoinedStream(h, m.joined);
    const char* args[] = {"loadfile", url.c_str(), nullptr};
    int error = 0;
    if (Mpv().command(h, args) < 0 || !WaitForEvent(h, MPV_EVENT_FILE_LOADED, &error)) {
        Mpv().terminate_destroy(h);
        return kMediaErrInvalidFile;
    }
    // A file that the player shows as something other than MPEG video is not ours to play.
    // The track list, not the selected track: a video output that could not be made leaves the
    // video track unselected, and the player still keeps the position.
    const std::string format = GetString(h, "file-format");
    bool mpegVideo = false;
    std::int64_t tracks = 0;
    Mpv().get_property(h, "track-list/count", MPV_FORMAT_INT64, &tracks);
    for (std::int64_t i = 0; i < tracks && !mpegVideo; ++i) {
        const std::string prefix = "track-list/" + std::to_string(i) + "/";
        const std::string codec = GetString(h, (prefix + "codec").c_str());
        mpegVideo = GetString(h, (prefix + "type").c_str()) == "video" &&
                    (codec == "mpeg1video" || codec == "mpeg2video");
    }
    if (format.find("mpeg") == std::string::npos || !mpegVideo) {
        Mpv().terminate_destroy(h);
        return kMediaErrInvalidFile;
    }
    if (!WaitForEvent(h, MPV_EVENT_PLAYBACK_RESTART)) {
        Mpv().terminate_destroy(h);
        return kMediaErrInvalidFile;
    }
    // The only key and mouse bindings: Esc and a double-click end full screen. (The default
    // bindings stay off: q would shut the player down.)
    const std::string bindings = std::string("ESC script-message ") + kFullScreenEndMessage +
                                 "\nMBTN_LEFT_DBL script-message " + kFullScreenEndMessage;
    const char* define[] = {"define-section", "tolvane-fullscreen", bindings.c_str(), "force",
                            nullptr};
    const char* enable[] = {"enable-section", "tolvane-fullscreen", nullptr};
    Mpv().command(h, define);
    Mpv().command(h, enable);
    double t0 = 0;
    Mpv().get_property(h, "time-pos", MPV_FORMAT_DOUBLE, &t0);
    m.firstFrameTime = t0;
    m.player = h;
    if (wakeup_) {
        Mpv().set_wakeup_callback(
            h,
            [](void* self) {
                auto* service = static_cast<MpvMediaService*>(self);
                if (service->wakeup_) service->wakeup_();
            },
            this);
    }
    return 0;
}

// An exact seek shows the first picture whose time stamp is at or after the target. The target
// is a quarter frame before the picture's own time, so that rounding of time stamps cannot skip
// it and the picture before it is never shown; then waits until the player has shown it.
std::int32_t MpvMediaService::SeekToFrame(Media& m, std::int64_t frame) {
    frame = std::clamp<std::int64_t>(frame, 1, std::max<std::int64_t>(m.summary.pictures, 1));
    const double t =
        std::max(0.0, m.firstFrameTime + (static_cast<double>(frame) - 1.25) / m.Fps());
    const std::string target = FormatSeconds(t);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    if (Mpv().command(m.player, args) < 0) return kMediaErrOutOfRange;
    if (!WaitForEvent(m.player, MPV_EVENT_SEEK) ||
        !WaitForEvent(m.player, MPV_EVENT_PLAYBACK_RESTART))
        return kMediaErrHardware;
    // The last picture is special: the player decodes on into the end of the file, then seeks
    // once more by itself and shows the last picture with eof-reached set. Until then time-pos
    // reads points on the way (the audio's, or an earlier picture's), so the seek has not
    // settled before eof-reached.
    if (frame == m.summary.pictures) {
        mpv_handle* h = m.player;
        if (!WaitUntil(h, 0.005, [h](const mpv_event&) { return GetFlag(h, "eof-reached"); }))
            return kMediaErrHardware;
    }
    return 0;
}

std::int64_t MpvMediaService::CurrentFrame(Media& m) {
    if (!m.player) return 1;
    if (GetFlag(m.player, "eof-reached")) return m.summary.pictures;
    double t = 0;
    if (Mpv().get_property(m.player, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0) return 1;
    const auto frame =
        static_cast<std::int64_t>(std::llround((t - m.firstFrameTime) * m.Fps())) + 1;
    return std::clamp<std::int64_t>(frame, 1, std::max<std::int64_t>(m.summary.pictures, 1));
}

void MpvMediaService::StopPlayer(Media& m) {
    if (!m.player) return;
    Mpv().set_wakeup_callback(m.player, nullptr, nullptr);
    Mpv().terminate_destroy(m.player);
    m.player = nullptr;
}

}  // namespace tolvane
