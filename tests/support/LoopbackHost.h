// A mascot host stand-in for tests: listens on 127.0.0.1 on a free port, reads each connection's
// request up to the sender's shutdown, records it, and then behaves as asked: answers and closes,
// answers and holds the connection, never answers, trickles an endless reply, floods one, or takes
// one connection only (as `nc -l` does) and never answers on it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::test {

class LoopbackHost {
  public:
    enum class Behaviour {
        AnswersAndCloses,
        AnswersAndHolds,
        NeverAnswers,
        Trickles,  // "SSTP/1.4 200 OK" CR LF and a header line without end, a byte every 100 ms
        Floods,    // "SSTP/1.4 200 OK" CR LF and header lines without end, as fast as it can
        OneConnectionOnly,
    };
    using Clock = std::chrono::steady_clock;

    explicit LoopbackHost(Behaviour behaviour = Behaviour::AnswersAndCloses)
        : behaviour_(behaviour) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        EXPECT_EQ(::listen(fd_, 8), 0);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~LoopbackHost() { Stop(); }
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    int port() const { return port_; }

    // Stops listening and closes every connection: the port no longer answers.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
            CloseListener();
            for (const int c : connections_) ::shutdown(c, SHUT_RDWR);
        }
        stopping_.notify_all();
        acceptor_.join();
        for (std::thread& t : servers_) t.join();
        for (const int c : connections_) ::close(c);
    }

    // The requests received, one per connection that sent anything, in the order they ended.
    std::vector<std::string> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits (at most 10 s) until `count` requests have come in; true when they have. A sender
    // that does not wait for the reply may be done before the host has read its request.
    bool WaitForRequests(std::size_t count) {
        std::unique_lock lock(mutex_);
        return stopping_.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return received_.size() >= count; });
    }
    // When each of them had come in whole.
    std::vector<Clock::time_point> ReceivedAt() {
        std::lock_guard lock(mutex_);
        return receivedAt_;
    }
    // The connections accepted so far.
    int Connections() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(connections_.size());
    }

  private:
    void CloseListener() {
        if (fd_ < 0) return;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }

    void Accept() {
        int listener;
        {
            std::lock_guard lock(mutex_);
            listener = fd_;
        }
        for (;;) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard lock(mutex_);
            if (c < 0 || stopped_) {
                if (c >= 0) ::close(c);
                return;
            }
            connections_.push_back(c);
            servers_.emplace_back([this, c] { Serve(c); });
            if (behaviour_ == Behaviour::OneConnectionOnly) {
                CloseListener();
                return;
            }
        }
    }

    void Serve(int c) {
        std::string bytes;
        char buffer[1024];
        ssize_t n;
        while ((n = ::recv(c, buffer, sizeof buffer, 0)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (!bytes.empty()) {
            std::lock_guard lock(mutex_);
            received_.push_back(bytes);
            receivedAt_.push_back(Clock::now());
        }
        stopping_.notify_all();
        switch (behaviour_) {
            case Behaviour::AnswersAndCloses:
                Send(c, "SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\n\r\n");
                ::shutdown(c, SHUT_RDWR);
                return;
            case Behaviour::AnswersAndHolds:
                Send(c, "SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\n\r\n");
                WaitForStop(std::chrono::minutes(1));
                return;
            case Behaviour::NeverAnswers:
            case Behaviour::OneConnectionOnly:
                WaitForStop(std::chrono::minutes(1));
                return;
            case Behaviour::Trickles:
                if (!Send(c, "SSTP/1.4 200 OK\r\nX-Trickle: ")) return;
                // A sender that waits for the end hangs here for a good while, not forever.
                for (int i = 0; i < 300 && Send(c, "a"); ++i)
                    if (WaitForStop(std::chrono::milliseconds(100))) return;
                return;
            case Behaviour::Floods:
                if (!Send(c, "SSTP/1.4 200 OK\r\n")) return;
                for (int i = 0; i < 1000000 && Send(c, "X-Flood: aaaaaaaaaaaaaaaaaaaaaaaa\r\n");
                     ++i)
                    if (Stopped()) return;
                return;
        }
    }

    static bool Send(int c, const std::string& text) {
        return ::send(c, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    bool Stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    // True when the host was stopped within `wait`.
    template <class Duration>
    bool WaitForStop(Duration wait) {
        std::unique_lock lock(mutex_);
        return stopping_.wait_for(lock, wait, [this] { return stopped_; });
    }

    const Behaviour behaviour_;
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable stopping_;  // also told of each request
    bool stopped_ = false;
    std::vector<int> connections_;
    std::vector<std::thread> servers_;
    std::vector<std::string> received_;
    std::vector<Clock::time_point> receivedAt_;
};

}  // namespace tolvane::test
