// A mascot host stand-in for tests: listens on 127.0.0.1 on a free port and records each
// connection's bytes.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::test {

class LoopbackHost {
  public:
    LoopbackHost() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        EXPECT_EQ(::listen(fd_, 8), 0);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHost() { Stop(); }

    int port() const { return port_; }
    // Stops listening: the port no longer answers.
    void Stop() {
        if (fd_ < 0) return;
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
        thread_.join();
    }
    // Byte strings received, one per connection that sent anything.
    std::vector<std::string> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    void Serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string bytes;
            char buf[1024];
            ssize_t n;
            while ((n = ::recv(c, buf, sizeof buf, 0)) > 0)
                bytes.append(buf, static_cast<std::size_t>(n));
            ::send(c, "SSTP/1.4 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
            ::close(c);
            if (!bytes.empty()) {
                std::lock_guard lock(mutex_);
                received_.push_back(bytes);
            }
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

}  // namespace tolvane::test
