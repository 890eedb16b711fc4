/*
 * Builds each media command as one string from fixed words and the caller's alias, path and
 * numbers, and sends it through SendMediaCommand, which stores either the answer or the error text
 * in lastReply_. The command routines return the service's code. The status routines return text,
 * and the length and position routines turn a failure into "0".
 */
#include "media/MediaCommands.h"

namespace tolvane {
namespace {

// Concatenates the pieces in order with no separators, so each caller supplies its own spaces and
// quotes.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
}

// rfind starting at 0 can only match at position 0, so this is a prefix test: "Error:263" gives
// "0", while "12345" or "" passes through unchanged.
std::string ZeroOnError(std::string text) {
    return text.rfind("Error", 0) == 0 ? std::string("0") : text;
}

}  // namespace

std::int32_t SendMediaCommand(MediaService& service, std::string_view command, std::string& reply) {
    if (command.empty()) {
        reply = "コマンド文字列が指定されていません";
        return -1;
    }
    std::string answer;
    const std::int32_t code = service.SendCommand(std::string(command), answer);
    if (code == 0) {
        // The answer ends at its first NUL, as the reply buffer's text does.
        reply = answer.substr(0, answer.find('\0'));
        return 0;
    }
    // On failure the reply is the service's text for the code, cut at its first NUL, or a fixed
    // text beginning with "Error" when the service has none; the code itself is returned either
    // way.
    const auto text = service.ErrorText(code);
    reply = text ? text->substr(0, text->find('\0')) : std::string("Error (文字列が取れません)");
    return code;
}

std::int32_t MediaCommands::Send(const std::string& command) {
    return SendMediaCommand(service_, command, lastReply_);
}

std::int32_t MediaCommands::MediaOpen(std::string_view path, std::string_view alias) {
    // The path is put in double quotes so that spaces stay in one argument: path a b.mpg and alias
    // m give open "a b.mpg" alias m.
    return Send(Join({"open \"", path, "\" alias ", alias}));
}
std::int32_t MediaCommands::MediaClose(std::string_view alias) {
    return Send(Join({"close ", alias}));
}
std::int32_t MediaCommands::MediaPlay(std::string_view alias, std::string_view from,
                                      std::string_view to) {
    // Either bound may be empty to leave it out: from "10" with an empty to gives "play m from
    // 10".
    std::string command = Join({"play ", alias});
    if (!from.empty()) command += Join({" from ", from});
    if (!to.empty()) command += Join({" to ", to});
    return Send(command);
}
std::int32_t MediaCommands::MediaPause(std::string_view alias) {
    return Send(Join({"pause ", alias}));
}
std::int32_t MediaCommands::MediaStop(std::string_view alias) {
    return Send(Join({"stop ", alias}));
}
std::int32_t MediaCommands::MediaResume(std::string_view alias) {
    return Send(Join({"resume ", alias}));
}
std::int32_t MediaCommands::MediaSeek(std::int32_t position, std::string_view alias) {
    // The alias comes before the position in the command although it follows it in the parameters:
    // position 30 and alias m give "seek m to 30".
    return Send(Join({"seek ", alias, " to ", std::to_string(position)}));
}
std::int32_t MediaCommands::MediaSetTimeFormat(std::string_view format, std::string_view alias) {
    return Send(Join({"set ", alias, " time format ", format}));
}
std::int32_t MediaCommands::MediaSetSpeed(std::int16_t speed, std::string_view alias) {
    return Send(Join({"set ", alias, " speed ", std::to_string(speed)}));
}
std::int32_t MediaCommands::MediaSetWindow(std::string_view alias, std::int64_t handle) {
    return Send(Join({"window ", alias, " handle ", std::to_string(handle)}));
}
std::int32_t MediaCommands::MediaPutDestination(std::string_view alias, std::int32_t x,
                                                std::int32_t y, std::int32_t width,
                                                std::int32_t height) {
    // The four numbers are separated by single spaces: 0, 0, 320 and 240 give "put m destination
    // at 0 0 320 240".
    return Send(Join({"put ", alias, " destination at ", std::to_string(x), " ", std::to_string(y),
                      " ", std::to_string(width), " ", std::to_string(height)}));
}

std::string MediaCommands::MediaStatus(std::string_view command) {
    const std::int32_t code = Send(std::string(command));
    // Any non-zero code, including the -1 of an empty command, yields "Error:" and the code, such
    // as "Error:-1", while lastReply_ keeps the error text.
    return code == 0 ? lastReply_ : "Error:" + std::to_string(code);
}
std::string MediaCommands::MediaStatusLength(std::string_view alias) {
    return ZeroOnError(MediaStatus(Join({"status ", alias, " length"})));
}
std::string MediaCommands::MediaStatusPosition(std::string_view alias) {
    return ZeroOnError(MediaStatus(Join({"status ", alias, " position"})));
}
std::string MediaCommands::MediaStatusMediaPresent(std::string_view alias) {
    return MediaStatus(Join({"status ", alias, " media present"}));
}
std::string MediaCommands::MediaStatusTimeFormat(std::string_view alias) {
    return MediaStatus(Join({"status ", alias, " time format"}));
}
std::string MediaCommands::MediaStatusNumberOfTracks(std::string_view alias) {
    return MediaStatus(Join({"status ", alias, " number of tracks"}));
}
std::string MediaCommands::MediaStatusCurrentTrack(std::string_view alias) {
    return MediaStatus(Join({"status ", alias, " current track"}));
}
std::string MediaCommands::MediaStatusPositionTrack(std::string_view alias,
                                                    std::string_view track) {
    return MediaStatus(Join({"status ", alias, " position track ", track}));
}

}  // namespace tolvane
