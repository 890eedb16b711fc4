// The media command layer: one routine that sends a command string, and one small routine for each
// command the program uses, each building its exact command string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/MediaService.h"

namespace tolvane {

// Sends `command`; the result is the service's code (0 = success) and `reply` its answer or, on
// failure, the error text. An empty command gives -1 and "コマンド文字列が指定されていません"
// without reaching the service.
std::int32_t SendMediaCommand(MediaService& service, std::string_view command, std::string& reply);

class MediaCommands {
  public:
    explicit MediaCommands(MediaService& service) : service_(service) {}

    std::int32_t MediaOpen(std::string_view path, std::string_view alias);
    std::int32_t MediaClose(std::string_view alias);
    std::int32_t MediaPlay(std::string_view alias, std::string_view from, std::string_view to);
    std::int32_t MediaPause(std::string_view alias);
    std::int32_t MediaStop(std::string_view alias);
    std::int32_t MediaResume(std::string_view alias);
    std::int32_t MediaSeek(std::int32_t position, std::string_view alias);
    std::int32_t MediaSetTimeFormat(std::string_view format, std::string_view alias);
    std::int32_t MediaSetSpeed(std::int16_t speed, std::string_view alias);
    std::int32_t MediaSetWindow(std::string_view alias, std::int64_t handle);
    std::int32_t MediaPutDestination(std::string_view alias, std::int32_t x, std::int32_t y,
                                     std::int32_t width, std::int32_t height);

    // The reply when the command succeeds, otherwise "Error:" + code.
    std::string MediaStatus(std::string_view command);
    // MediaStatus of "status <alias> length" / "... position", "0" when that begins with "Error".
    std::string MediaStatusLength(std::string_view alias);
    std::string MediaStatusPosition(std::string_view alias);
    std::string MediaStatusMediaPresent(std::string_view alias);
    std::string MediaStatusTimeFormat(std::string_view alias);
    std::string MediaStatusNumberOfTracks(std::string_view alias);
    std::string MediaStatusCurrentTrack(std::string_view alias);
    std::string MediaStatusPositionTrack(std::string_view alias, std::string_view track);

    // The reply of the last command sent by these routines.
    const std::string& LastMediaReply() const { return lastReply_; }
    MediaService& Service() { return service_; }

  private:
    std::int32_t Send(const std::string& command);

    MediaService& service_;
    std::string lastReply_;
};

}  // namespace tolvane
