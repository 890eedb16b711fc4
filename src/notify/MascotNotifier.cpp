#include "notify/MascotNotifier.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/Files.h"
#include "common/Sjis.h"

namespace tolvane {
namespace {

bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0;
    }
}

}  // namespace

std::string BuildSstpRequest(std::string_view script, std::int64_t windowHandle) {
    std::string text = "SEND SSTP/1.4\r\nSender: Tolvane\r\nScript: ";
    text.append(script);
    text.append("\\e\r\nHWnd:");
    text.append(std::to_string(windowHandle));
    text.append("\r\nCharset: Shift_JIS");
    return text;
}

MascotNotifier::MascotNotifier(const MascotSettings& settings, HandleSource windowHandle,
                               MessageSink showMessage)
    : settings_(settings),
      windowHandle_(std::move(windowHandle)),
      showMessage_(std::move(showMessage)) {}

FileDescriptor MascotNotifier::Connect() const {
    FileDescriptor none(-1);
    if (settings_.port < 1 || settings_.port > 65535) return none;
    FileDescriptor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0) return none;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(settings_.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return none;
        if (!WaitFor(s.get(), POLLOUT, connectTimeoutMs)) return none;
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
            return none;
    }
    return s;
}

bool MascotNotifier::FindMascotWindow() const { return Connect().get() >= 0; }

bool MascotNotifier::MascotAvailable() const { return settings_.enabled && FindMascotWindow(); }

void MascotNotifier::SendScript(std::string_view script) const {
    if (!settings_.enabled) return;
    const std::string bytes =
        Utf8ToSjis(BuildSstpRequest(script, windowHandle_ ? windowHandle_() : 0));
    const FileDescriptor s = Connect();
    if (s.get() < 0) {
        if (showMessage_) showMessage_("送信に失敗しました。");
        return;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(s.get(), POLLOUT, replyTimeoutMs)) break;
        const ssize_t n = ::send(s.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(s.get(), SHUT_WR);
    // The host's answer is not used; read it (bounded) so the host is not cut off mid-reply.
    char reply[512];
    while (WaitFor(s.get(), POLLIN, replyTimeoutMs)) {
        const ssize_t n = ::recv(s.get(), reply, sizeof reply, 0);
        if (n <= 0) break;
    }
}

}  // namespace tolvane
