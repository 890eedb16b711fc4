// Scripts for the desktop mascot host, sent as Direct SSTP "SEND" requests.
//
// The host is reached over TCP on the loopback address only: it counts as present when a
// connection to 127.0.0.1 on the mascot port succeeds within 300 ms. That connection is kept for
// the script that follows, so a host that takes one connection at a time is not used up by the
// question. A script goes out as the code page 932 bytes of the request text (no final CR LF, no
// NUL), then the sending side is shut down and the host's reply is read up to the blank line that
// ends it (or the close, or bytes that are no reply), all within one deadline, and ignored.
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
    bool enabled = false;                   // "SendMessage"; the Direct SSTP option's check
};

namespace mascot_notices {
// The message box of a script that could not be handed to the host.
inline constexpr const char* kSendFailed = "送信に失敗しました。";
// Said once, without a box to answer, when the host let a reply's deadline pass.
inline constexpr const char* kHostSilent =
    "マスコットから応答がありません。以後は応答を待たずにスクリプトを送ります。";
}  // namespace mascot_notices

// The request text (UTF-8) for one script: five lines joined by CR LF, no CR LF after the last.
std::string BuildSstpRequest(std::string_view script, std::int64_t windowHandle);

// How the bytes of a reply received so far stand. A reply is a status line starting "SSTP/" and
// header lines, ended by a blank line (CR LF CR LF, or LF LF from a lax host). Bytes that cannot
// begin a reply, or more of them than a reply's header ever takes, are garbage.
enum class SstpReply { Incomplete, Complete, Garbage };
inline constexpr std::size_t kMaxSstpReplyBytes = 4096;
SstpReply JudgeSstpReply(std::string_view received);

class MascotNotifier {
  public:
    using HandleSource = std::function<std::int64_t()>;
    using MessageSink = std::function<void(const std::string&)>;

    // `settings` is read at every call. `windowHandle` gives the main window's native id;
    // `showMessage` shows a message box (used when the host cannot be reached for a send);
    // `remark` says something that needs no answer (that the host does not answer).
    MascotNotifier(const MascotSettings& settings, HandleSource windowHandle,
                   MessageSink showMessage, MessageSink remark = nullptr);

    // True when a host listens on the mascot port (checked anew each time). The connection is
    // kept for the next SendScript until ReleaseConnection.
    bool FindMascotWindow();
    // True when notifications are on and the host is there.
    bool MascotAvailable();
    // Sends one script; "\e" is appended. Does nothing while notifications are off; shows
    // "送信に失敗しました。" when the host cannot be reached. Takes at most `connectTimeoutMs`
    // to reach the host and `replyTimeoutMs` in all for the request and the reply; once a host
    // has let that deadline pass, its replies are no longer waited for.
    void SendScript(std::string_view script);
    // Closes a connection that a presence check kept and no script used.
    void ReleaseConnection();
    // False once the host has let a reply's deadline pass; it stays so for the rest of the run.
    bool HostAnswers() const { return hostAnswers_; }

    // Waits for finding the host and for the whole of one send, in milliseconds.
    int connectTimeoutMs = 300;
    int replyTimeoutMs = 2000;

  private:
    FileDescriptor Connect() const;
    // The kept connection when the host has not closed it, else a new one.
    FileDescriptor TakeConnection();
    void NoteHostSilent();

    const MascotSettings& settings_;
    HandleSource windowHandle_;
    MessageSink showMessage_;
    MessageSink remark_;
    FileDescriptor kept_{-1};
    bool hostAnswers_ = true;
};

}  // namespace tolvane
