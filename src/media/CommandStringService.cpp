/*
 * Splits a command string into words, lower-cases the verb and the alias, and carries the command
 * out on the Player opened under that alias. SendCommand handles "open" and "close" itself, checks
 * every other verb against a fixed list, finds the alias in media_ and hands over to Dispatch,
 * which picks the handler. Each Media entry owns its player and the time format that applies to
 * the positions it reads and writes. Milliseconds become 1-based frames through FrameOf, and
 * Status turns frames back into milliseconds. Handlers return 0 on success or a MediaError code,
 * which ErrorText turns into a message.
 */
#include "media/CommandStringService.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/AsciiCase.h"

namespace tolvane {

// One open alias. It owns the player that makePlayer_ gave it and the time format that Play, Seek
// and Status apply to positions; it starts in milliseconds.
struct CommandStringService::Media {
    std::unique_ptr<Player> player;
    bool frames = false;  // time format frames (else milliseconds)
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
        // A double quote only starts quoting at the beginning of a word. For `open "a b.mpg" alias
        // x` the quoted word is `a b.mpg`, and the walk goes on after the last quote.
        if (command[i] == '"') {
            const std::size_t last = command.rfind('"');
            // When this quote is the last one in the command, end stays npos, so the word takes
            // the rest of the command.
            const std::size_t end = last > i ? last : std::string::npos;
            words.push_back(
                command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? command.size() : end + 1;
            continue;
        }
        // An unquoted word runs to the next blank or tab; any double quote inside it is kept as an
        // ordinary character.
        std::size_t end = i;
        while (end < command.size() && command[end] != ' ' && command[end] != '\t') ++end;
        words.push_back(command.substr(i, end - i));
        i = end;
    }
    return words;
}

bool ParseInteger(const std::string& text, std::int64_t& value) {
    // True only when the whole text is a decimal integer that fits in 64 bits. An empty text, a
    // leading plus sign or blank, trailing characters or an overflow all give false.
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// The frame a position of the present time format stands for: in milliseconds, the frame shown
// at that time.
std::int64_t FrameOf(std::int64_t value, bool frames, const MediaLength& length) {
    // Frames are 1-based. In milliseconds the value maps to the frame on screen at that time: at
    // 25 fps, 0 ms gives frame 1 and 1000 ms gives floor(25) + 1 = 26.
    if (frames) return value;
    return static_cast<std::int64_t>(
               std::floor(static_cast<double>(value) * length.FramesPerSecond() / 1000.0)) +
           1;
}

const char* ModeText(PlayerState state) {
    // Any state other than Playing or Paused, including a value outside the enum, falls through to
    // "stopped".
    switch (state) {
        case PlayerState::Playing:
            return "playing";
        case PlayerState::Paused:
            return "paused";
        case PlayerState::Stopped:
            break;
    }
    return "stopped";
}

}  // namespace

CommandStringService::CommandStringService(PlayerFactory makePlayer)
    : makePlayer_(std::move(makePlayer)) {}

CommandStringService::~CommandStringService() = default;

Player* CommandStringService::PlayerOf(const std::string& alias) {
    // Aliases are stored lower-cased by Open, so the lookup lower-cases too.
    const auto it = media_.find(AsciiLower(alias));
    return it == media_.end() ? nullptr : it->second->player.get();
}

std::optional<std::string> CommandStringService::ErrorText(std::int32_t code) {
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

std::int32_t CommandStringService::SendCommand(const std::string& command, std::string& reply) {
    // The reply is cleared first, so a failing command always leaves it empty.
    reply.clear();
    const Words w = SplitWords(command);
    // A command that is empty or holds only blanks is an unrecognized command.
    if (w.empty()) return kMediaErrUnrecognizedCommand;
    const std::string verb = AsciiLower(w[0]);
    if (verb == "open") return Open(w);
    if (verb == "close") return Close(w);
    static const char* const kKnown[] = {"play", "pause",  "stop", "resume", "seek",
                                         "set",  "window", "put",  "status"};
    // The checks run in this order: an unknown verb gives "unrecognized command", a known verb
    // with no alias gives "missing parameter", and an alias that is not open gives "invalid device
    // name".
    if (std::find(std::begin(kKnown), std::end(kKnown), verb) == std::end(kKnown))
        return kMediaErrUnrecognizedCommand;
    if (w.size() < 2) return kMediaErrMissingParameter;
    const auto it = media_.find(AsciiLower(w[1]));
    if (it == media_.end()) return kMediaErrInvalidDeviceName;
    return Dispatch(verb, *it->second, w, reply);
}

std::int32_t CommandStringService::Dispatch(const std::string& verb, Media& m, const Words& w,
                                            std::string& reply) {
    Player& player = *m.player;
    // SendCommand only passes verbs from kKnown, so "status" is the one left for the final return.
    // "resume" plays with a default request.
    if (verb == "play") return Play(m, w);
    if (verb == "pause") return player.Pause() ? 0 : kMediaErrHardware;
    if (verb == "stop") return player.Stop() ? 0 : kMediaErrHardware;
    if (verb == "resume") return player.Play({}) ? 0 : kMediaErrHardware;
    if (verb == "seek") return Seek(m, w);
    if (verb == "set") return Set(m, w);
    if (verb == "window") return Window(m, w);
    if (verb == "put") return Put(m, w);
    return Status(m, w, reply);
}

// open "PATH" alias NAME: succeeds only for a stream that holds MPEG video with a known frame
// rate.
std::int32_t CommandStringService::Open(const Words& w) {
    if (w.size() < 2) return kMediaErrMissingParameter;
    // w[1] is the file path, and its lower-cased form is the alias unless "alias NAME" follows.
    // "type NAME" consumes its value and ignores it. "alias" or "type" with no word after it, or
    // any other word except shareable or wait, is an unrecognized keyword.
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
    // The duplicate check runs before a player is made. On a failed Open the new Media is
    // destroyed and nothing is added.
    if (media_.count(alias)) return kMediaErrDuplicateAlias;
    auto m = std::make_unique<Media>();
    m->player = makePlayer_();
    switch (m->player->Open(w[1])) {
        case MediaOpenResult::NotFound:
            return kMediaErrFileNotFound;
        case MediaOpenResult::NotPlayable:
            return kMediaErrInvalidFile;
        case MediaOpenResult::Opened:
            break;
    }
    media_.emplace(alias, std::move(m));
    return 0;
}

std::int32_t CommandStringService::Close(const Words& w) {
    if (w.size() < 2) return kMediaErrMissingParameter;
    const std::string alias = AsciiLower(w[1]);
    // "all" closes every alias. Erasing an entry destroys its player.
    if (alias == "all") {
        media_.clear();
        return 0;
    }
    const auto it = media_.find(alias);
    if (it == media_.end()) return kMediaErrInvalidDeviceName;
    media_.erase(it);
    return 0;
}

std::int32_t CommandStringService::Status(Media& m, const Words& w, std::string& reply) {
    std::string item;
    // The words after the alias are lower-cased and joined with single blanks, so "status x Time
    // Format" matches "time format".
    for (std::size_t i = 2; i < w.size(); ++i) item += (i > 2 ? " " : "") + AsciiLower(w[i]);
    const MediaLength length = m.player->Length();
    if (item == "length") {
        reply = std::to_string(m.frames ? length.frames : length.milliseconds);
    } else if (item == "position") {
        const std::int64_t frame = m.player->Position();
        // Turns the 1-based frame back into the time its display starts: frame 31 at 30 fps gives
        // round(30 × 1000 / 30) = 1000 ms.
        reply = std::to_string(
            m.frames ? frame
                     : static_cast<std::int64_t>(std::llround(static_cast<double>(frame - 1) *
                                                              1000.0 / length.FramesPerSecond())));
    } else if (item == "mode") {
        reply = ModeText(m.player->State());
    } else if (item == "media present") {
        reply = "true";
    } else if (item == "time format") {
        reply = m.frames ? "frames" : "milliseconds";
    } else if (item == "number of tracks" || item == "current track") {
        reply = "1";
    } else if (item.rfind("position track", 0) == 0) {
        reply = m.frames ? "1" : "0";
    } else {
        // Nothing after the alias counts as a missing parameter; any other item is an unrecognized
        // keyword.
        return item.empty() ? kMediaErrMissingParameter : kMediaErrUnrecognizedKeyword;
    }
    return 0;
}

std::int32_t CommandStringService::Set(Media& m, const Words& w) {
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
        // A speed inside the limits can still be refused by the player, and that refusal is also
        // reported as out of range.
        if (speed < kSlowestSpeed || speed > kFastestSpeed) return kMediaErrOutOfRange;
        return m.player->SetSpeed(static_cast<std::int32_t>(speed)) ? 0 : kMediaErrOutOfRange;
    }
    // A "set" without anything after the alias is a missing parameter. Any other form, including
    // too few words after "time format" or "speed", is an unrecognized keyword.
    return w.size() < 3 ? kMediaErrMissingParameter : kMediaErrUnrecognizedKeyword;
}

// window NAME handle N: the picture goes into the native window N.
std::int32_t CommandStringService::Window(Media& m, const Words& w) {
    if (w.size() < 4 || AsciiLower(w[2]) != "handle") return kMediaErrMissingParameter;
    std::int64_t handle = 0;
    if (!ParseInteger(w[3], handle)) return kMediaErrBadInteger;
    // The handle number goes to the player unchanged.
    m.player->SetWindow(handle);
    return 0;
}

// put NAME destination at X Y W H: the picture always fills the window it is given, so the
// caller places and sizes that window; the rectangle is checked and accepted.
std::int32_t CommandStringService::Put(Media&, const Words& w) {
    if (w.size() < 8 || AsciiLower(w[2]) != "destination" || AsciiLower(w[3]) != "at")
        return kMediaErrMissingParameter;
    // All four numbers must parse as integers, or the command fails with a bad integer.
    for (std::size_t i = 4; i < 8; ++i) {
        std::int64_t v = 0;
        if (!ParseInteger(w[i], v)) return kMediaErrBadInteger;
    }
    return 0;
}

std::int32_t CommandStringService::Play(Media& m, const Words& w) {
    PlayRequest request;
    const MediaLength length = m.player->Length();
    // Out-of-range from and to values are pulled into [1, last frame] rather than rejected. With a
    // length of 0 frames every value becomes 1.
    const auto frameOf = [&](std::int64_t v) {
        return std::clamp<std::int64_t>(FrameOf(v, m.frames, length), 1,
                                        std::max<std::int64_t>(length.frames, 1));
    };
    for (std::size_t i = 2; i < w.size(); ++i) {
        const std::string key = AsciiLower(w[i]);
        // "from" or "to" as the last word has no value, so it falls through to the
        // unrecognized-keyword branch. A repeated "from" or "to" overrides the earlier one.
        if ((key == "from" || key == "to") && i + 1 < w.size()) {
            std::int64_t v = 0;
            if (!ParseInteger(w[++i], v)) return kMediaErrBadInteger;
            (key == "from" ? request.from : request.to) = frameOf(v);
        } else if (key == "repeat") {
            request.repeat = true;
        } else if (key == "fullscreen") {
            request.fullScreen = true;
        } else if (key != "wait" && key != "notify") {
            return kMediaErrUnrecognizedKeyword;
        }
    }
    return m.player->Play(request) ? 0 : kMediaErrHardware;
}

std::int32_t CommandStringService::Seek(Media& m, const Words& w) {
    if (w.size() < 4 || AsciiLower(w[2]) != "to") return kMediaErrMissingParameter;
    const MediaLength length = m.player->Length();
    const std::string where = AsciiLower(w[3]);
    std::int64_t frame = 0;
    if (where == "start") {
        frame = 1;
    } else if (where == "end") {
        frame = length.frames;
    } else {
        std::int64_t v = 0;
        if (!ParseInteger(w[3], v)) return kMediaErrBadInteger;
        // The range is checked in the present time format, so a value equal to the length is
        // allowed.
        if (v < 0 || v > (m.frames ? length.frames : length.milliseconds))
            return kMediaErrOutOfRange;
        // An end value in milliseconds maps past the last frame, and the clamp brings it back. At
        // 25 fps with 4000 ms and 100 frames, FrameOf(4000) = 101, which becomes 100.
        frame = std::min(std::max<std::int64_t>(FrameOf(v, m.frames, length), 1), length.frames);
    }
    return m.player->SeekToFrame(frame) ? 0 : kMediaErrHardware;
}

}  // namespace tolvane
