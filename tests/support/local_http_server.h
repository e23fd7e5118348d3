// The tests' HTTP server: HTTP/1.1 on 127.0.0.1 (a free port), run by a test
// on its own threads. Each request is answered by what the test's handler
// says: a status and body, a reset connection, silence until released, or a
// body far larger than any client should take. It counts the requests it has
// read. The shell tests run it as a program (test_http_server.cpp).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vd::testing {

class LocalHttpServer {
 public:
  enum class Mode {
    Answer,         // status + body, then close
    Reset,          // read the request, then reset the connection
    Silent,         // read the request, answer nothing until release() or the end
    Flood,          // 200 with a body of flood_bytes, sent until the client stops reading
    FloodDeclared,  // the same, with its length announced in Content-Length
  };
  struct Reply {
    Mode mode = Mode::Answer;
    int status = 200;
    std::string body;
    std::string content_type = "audio/mpeg";
    long long flood_bytes = 50LL * 1024 * 1024;
  };
  using Handler = std::function<Reply(const std::string& target)>;

  explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0) {
      ::close(listen_fd_);
      listen_fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LocalHttpServer() {
    stopping_ = true;
    release();
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(m_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }

  bool running() const { return port_ != 0; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int requests() const {
    std::lock_guard lock(m_);
    return static_cast<int>(targets_.size());
  }
  std::vector<std::string> targets() const {
    std::lock_guard lock(m_);
    return targets_;
  }
  // Lets every silent connection go, now and later (each is closed without an answer).
  void release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(m_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads up to the end of the request head; empty when the client went away.
  static std::string read_head(int fd) {
    std::string head;
    char buf[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return {};
      head.append(buf, static_cast<size_t>(n));
    }
    return head;
  }

  static bool send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void serve(int fd) {
    const std::string head = read_head(fd);
    if (head.empty()) {
      ::close(fd);
      return;
    }
    // "GET <target> HTTP/1.1"
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard lock(m_);
      targets_.push_back(target);
    }
    const Reply reply = handler_(target);
    switch (reply.mode) {
      case Mode::Answer: {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.content_type +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                          reply.body;
        send_all(fd, out.data(), out.size());
        ::shutdown(fd, SHUT_WR);
        break;
      }
      case Mode::Reset: {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        break;
      }
      case Mode::Silent: {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(30), [this] { return released_ || stopping_.load(); });
        break;
      }
      case Mode::Flood:
      case Mode::FloodDeclared: {
        timeval limit{1, 0};  // a client that stops reading cannot hold the server
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Without Content-Length the body runs until the connection closes.
        std::string start = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n";
        if (reply.mode == Mode::FloodDeclared) start += "Content-Length: " + std::to_string(reply.flood_bytes) + "\r\n";
        start += "\r\n";
        if (!send_all(fd, start.data(), start.size())) break;
        const std::string chunk(64 * 1024, 'x');
        for (long long sent = 0; sent < reply.flood_bytes && !stopping_; sent += static_cast<long long>(chunk.size())) {
          if (!send_all(fd, chunk.data(), chunk.size())) break;
        }
        break;
      }
    }
    ::close(fd);
  }

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::thread> workers_;
  std::vector<std::string> targets_;
  bool released_ = false;
};

}  // namespace vd::testing
