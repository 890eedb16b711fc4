/*
 * Talks to the mascot host over a loopback TCP connection. Connect opens a nonblocking socket and
 * waits a bounded time for it. TakeConnection reuses the connection a presence check left in
 * kept_, as long as the host has neither closed it nor spoken on it. SendScript encodes the
 * request, sends it, shuts down its writing side and reads the reply, all under one deadline.
 * Every wait goes through poll in WaitUntil. hostAnswers_ is shared across calls: once a deadline
 * passes it turns false for good, and later sends stop waiting.
 */
#include "notify/MascotNotifier.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "common/Files.h"
#include "common/Sjis.h"

namespace tolvane {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `events` are ready on `fd` or `deadline` has passed; false on the deadline.
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        // The time left is rounded up to whole milliseconds, so a deadline a fraction of a
        // millisecond away still waits. Once the deadline has passed, poll gets 0 and only reports
        // what is already ready.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        // An interrupted poll restarts with the time left worked out again, so signals do not
        // stretch the deadline.
        if (rc < 0 && errno == EINTR) continue;
        // 0 is the timeout; a poll error other than EINTR also counts as not ready.
        return rc > 0;
    }
}

Clock::time_point After(int milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// A kept connection is no longer fit for a request once the host has closed it or said anything
// on it unasked.
bool StillQuiet(int fd) {
    // POLLRDHUP reports the host's close even with no bytes pending; any readiness at all, data or
    // hangup, makes the connection unfit.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    int rc;
    while ((rc = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    // A poll error also counts as not quiet, so the caller opens a fresh connection.
    return rc == 0;
}

enum class SendEnd { Sent, Failed, TimedOut };

SendEnd SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitUntil(fd, POLLOUT, deadline)) return SendEnd::TimedOut;
        // MSG_NOSIGNAL turns a write to a closed peer into an error, reported as Failed, instead
        // of SIGPIPE. Partial sends simply advance `sent`.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            // EAGAIN goes back to WaitUntil, which still holds to the same deadline.
            if (errno == EINTR || errno == EAGAIN) continue;
            return SendEnd::Failed;
        }
        sent += static_cast<std::size_t>(n);
    }
    return SendEnd::Sent;
}

enum class ReplyEnd { Answered, Closed, Garbage, TimedOut };

ReplyEnd ReadReply(int fd, Clock::time_point deadline) {
    std::string reply;
    char buffer[512];
    for (;;) {
        if (!WaitUntil(fd, POLLIN, deadline)) return ReplyEnd::TimedOut;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 is the host's orderly close; any other error is treated the same way.
        if (n <= 0) return ReplyEnd::Closed;
        // Bytes accumulate, so the judge always sees the reply from its start, and a blank line
        // split across two reads is found once its second half arrives.
        reply.append(buffer, static_cast<std::size_t>(n));
        switch (JudgeSstpReply(reply)) {
            case SstpReply::Complete:
                return ReplyEnd::Answered;
            case SstpReply::Garbage:
                return ReplyEnd::Garbage;
            case SstpReply::Incomplete:
                break;
        }
    }
}

}  // namespace

// Example: script "hi" with handle 42 gives "SEND SSTP/1.4\r\nSender: Tolvane\r\nScript:
// hi\e\r\nHWnd:42\r\nCharset: Shift_JIS".
std::string BuildSstpRequest(std::string_view script, std::int64_t windowHandle) {
    std::string text = "SEND SSTP/1.4\r\nSender: Tolvane\r\nScript: ";
    text.append(script);
    text.append("\\e\r\nHWnd:");
    text.append(std::to_string(windowHandle));
    text.append("\r\nCharset: Shift_JIS");
    return text;
}

SstpReply JudgeSstpReply(std::string_view received) {
    constexpr std::string_view kStart = "SSTP/";
    // Compares only as many bytes as both have. "SS" passes and waits for more; "HTTP/" differs at
    // its first byte and is Garbage at once. An empty buffer passes and is Incomplete.
    if (received.substr(0, kStart.size()) != kStart.substr(0, received.size()))
        return SstpReply::Garbage;
    const std::size_t crlf = received.find("\r\n\r\n");
    const std::size_t lf = received.find("\n\n");
    // end is the offset just past the earlier terminator of the two kinds, or npos when neither
    // has arrived. Example: "SSTP/1.4 200 OK\r\n\r\n" has CR LF CR LF at 15, so end is 19.
    const std::size_t end = std::min(crlf == std::string_view::npos ? crlf : crlf + 4,
                                     lf == std::string_view::npos ? lf : lf + 2);
    if (end <= kMaxSstpReplyBytes) return SstpReply::Complete;  // npos while no end has come
    // With no terminator inside the limit, 4096 bytes or more are garbage; fewer still wait for
    // more.
    if (received.size() >= kMaxSstpReplyBytes) return SstpReply::Garbage;
    return SstpReply::Incomplete;
}

// settings_ refers to the caller's settings, which must outlive the notifier.
MascotNotifier::MascotNotifier(const MascotSettings& settings, HandleSource windowHandle,
                               MessageSink showMessage, MessageSink remark)
    : settings_(settings),
      windowHandle_(std::move(windowHandle)),
      showMessage_(std::move(showMessage)),
      remark_(std::move(remark)) {}

// Gives a descriptor of -1 for a port outside 1–65535, a socket failure, a refused or failed
// connect, or one not finished within connectTimeoutMs.
FileDescriptor MascotNotifier::Connect() const {
    FileDescriptor none(-1);
    if (settings_.port < 1 || settings_.port > 65535) return none;
    FileDescriptor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0) return none;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(settings_.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A nonblocking connect normally reports EINPROGRESS; writability then means the attempt
    // ended, and SO_ERROR tells whether it succeeded.
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return none;
        if (!WaitUntil(s.get(), POLLOUT, After(connectTimeoutMs))) return none;
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
            return none;
    }
    return s;
}

FileDescriptor MascotNotifier::TakeConnection() {
    FileDescriptor kept = std::move(kept_);
    // A kept connection the host has closed or written to is passed over, and a new one is opened.
    if (kept.get() >= 0 && StillQuiet(kept.get())) return kept;
    return Connect();
}

bool MascotNotifier::FindMascotWindow() {
    // Repeated checks keep reusing one connection while it stays quiet.
    kept_ = TakeConnection();
    return kept_.get() >= 0;
}

// && short-circuits: with notifications off, no connection is opened or kept.
bool MascotNotifier::MascotAvailable() { return settings_.enabled && FindMascotWindow(); }

void MascotNotifier::ReleaseConnection() { kept_ = FileDescriptor(-1); }

void MascotNotifier::NoteHostSilent() {
    // Only the first silence gives the remark; hostAnswers_ never turns back to true.
    if (!hostAnswers_) return;
    hostAnswers_ = false;
    if (remark_) remark_(mascot_notices::kHostSilent);
}

void MascotNotifier::SendScript(std::string_view script) {
    if (!settings_.enabled) return;
    // The whole request, after the handle is filled in, is converted to Shift_JIS; without a
    // handle source the handle is 0.
    const std::string bytes =
        Utf8ToSjis(BuildSstpRequest(script, windowHandle_ ? windowHandle_() : 0));
    // The connection is taken out of kept_ and is not put back, so the next send or check connects
    // again.
    const FileDescriptor s = TakeConnection();
    if (s.get() < 0) {
        if (showMessage_) showMessage_(mascot_notices::kSendFailed);
        return;
    }
    // One deadline for the request and the reply; a host that let it pass before gets none: what
    // the socket takes at once is sent, and the reply is not waited for.
    const auto deadline = After(hostAnswers_ ? replyTimeoutMs : 0);
    // Example: with replyTimeoutMs 2000, a send that takes 1500 ms leaves 500 ms for the reply.
    switch (SendAll(s.get(), bytes, deadline)) {
        case SendEnd::Sent:
            break;
        case SendEnd::Failed:  // the host closed the connection under the request
            if (showMessage_) showMessage_(mascot_notices::kSendFailed);
            return;
        case SendEnd::TimedOut:
            NoteHostSilent();
            return;
    }
    ::shutdown(s.get(), SHUT_WR);
    // For a host already known to be silent, the reply is not awaited.
    if (!hostAnswers_) return;
    // The answer itself is not used; it is read so that the host is not cut off mid-reply.
    if (ReadReply(s.get(), deadline) == ReplyEnd::TimedOut) NoteHostSilent();
}

}  // namespace tolvane
