// Scripts for the desktop mascot host, sent as Direct SSTP "SEND" requests.
//
// The host is reached over TCP on the loopback address only: it counts as present when a
// connection to 127.0.0.1 on the mascot port succeeds within 300 ms. A script goes out as the
// code page 932 bytes of the request text (no final CR LF, no NUL); the host's reply is read with
// a bounded wait and ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Files.h"

namespace tolvane {

// The program-wide mascot values, read from section "Message" at start-up.
struct MascotSettings {
    std::string windowClass = "Tmainform";  // "Class": kept and written back
    std::int32_t port = 9801;               // "Port"
    bool enabled = false;                   // "SendMessage"; the check of mnuSettingsSSTP
};

// The request text (UTF-8) for one script: five lines joined by CR LF, no CR LF after the last.
std::string BuildSstpRequest(std::string_view script, std::int64_t windowHandle);

class MascotNotifier {
  public:
    using HandleSource = std::function<std::int64_t()>;
    using MessageSink = std::function<void(const std::string&)>;

    // `settings` is read at every call. `windowHandle` gives the main window's native id;
    // `showMessage` shows a message box (used when the host vanished before a send).
    MascotNotifier(const MascotSettings& settings, HandleSource windowHandle,
                   MessageSink showMessage);

    // True when a host listens on the mascot port (checked anew each time).
    bool FindMascotWindow() const;
    // True when notifications are on and the host is there.
    bool MascotAvailable() const;
    // Sends one script; "\e" is appended. Does nothing while notifications are off; shows
    // "送信に失敗しました。" when the host cannot be reached.
    void SendScript(std::string_view script) const;

    // Waits used for finding the host and for its reply, in milliseconds (tests shorten them).
    int connectTimeoutMs = 300;
    int replyTimeoutMs = 2000;

  private:
    FileDescriptor Connect() const;

    const MascotSettings& settings_;
    HandleSource windowHandle_;
    MessageSink showMessage_;
};

}  // namespace tolvane
