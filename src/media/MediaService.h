// The media service behind the media command layer: it takes one command string and answers with
// a result code (0 = success) and a reply text, and turns error codes into texts. The desktop
// program uses the libmpv service; tests of callers use a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane {

class MediaService {
  public:
    virtual ~MediaService() = default;
    // Handles one command (UTF-8). On success the reply holds the answer ("" for commands that
    // give none).
    virtual std::int32_t SendCommand(const std::string& command, std::string& reply) = 0;
    // The text of an error code; nothing when the service has no text for it.
    virtual std::optional<std::string> ErrorText(std::int32_t code) = 0;
};

}  // namespace tolvane
