// The media service of command strings over typed players: "open \"PATH\" alias A", "status A
// length", "seek A to N", "play A repeat fullscreen", … each carried out by the player opened
// under its alias, with the error codes and texts of the command-string service. The media command
// layer (MediaCommands) and the scanner's length queries speak to it; the playback window drives
// its player directly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaService.h"
#include "media/Player.h"

namespace tolvane {

// The error codes of the command-string service that the program's callers know.
enum MediaError : std::int32_t {
    kMediaErrInvalidDeviceId = 257,
    kMediaErrUnrecognizedKeyword = 259,
    kMediaErrUnrecognizedCommand = 261,
    kMediaErrHardware = 262,
    kMediaErrInvalidDeviceName = 263,
    kMediaErrMissingParameter = 273,
    kMediaErrUnsupportedFunction = 274,
    kMediaErrFileNotFound = 275,
    kMediaErrBadInteger = 270,
    kMediaErrOutOfRange = 282,
    kMediaErrDuplicateAlias = 289,
    kMediaErrBadTimeFormat = 293,
    kMediaErrInvalidFile = 296,
};

class CommandStringService : public MediaService {
  public:
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;

    // `makePlayer` gives a new player for each "open".
    explicit CommandStringService(PlayerFactory makePlayer);
    ~CommandStringService() override;
    CommandStringService(const CommandStringService&) = delete;
    CommandStringService& operator=(const CommandStringService&) = delete;

    // Commands: open "PATH" alias A | close A|all | play A [from N] [to N] [repeat] [fullscreen] |
    // pause A | stop A | resume A | seek A to N|start|end | set A time format
    // milliseconds|ms|frames | set A speed N | window A handle N | put A destination at X Y W H |
    // status A length | position | mode | media present | time format | number of tracks | current
    // track | position track N.
    std::int32_t SendCommand(const std::string& command, std::string& reply) override;
    std::optional<std::string> ErrorText(std::int32_t code) override;

    // The player open under an alias (any case); nullptr when none is.
    Player* PlayerOf(const std::string& alias);

  private:
    struct Media;
    using Words = std::vector<std::string>;

    std::int32_t Open(const Words& w);
    std::int32_t Close(const Words& w);
    std::int32_t Dispatch(const std::string& verb, Media& m, const Words& w, std::string& reply);
    std::int32_t Play(Media& m, const Words& w);
    std::int32_t Seek(Media& m, const Words& w);
    std::int32_t Set(Media& m, const Words& w);
    std::int32_t Window(Media& m, const Words& w);
    std::int32_t Put(Media& m, const Words& w);
    std::int32_t Status(Media& m, const Words& w, std::string& reply);

    PlayerFactory makePlayer_;
    std::map<std::string, std::unique_ptr<Media>> media_;
};

}  // namespace tolvane
