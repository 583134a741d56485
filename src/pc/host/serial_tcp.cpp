// The TCP backend: a raw TCP serial server (a serial-to-Ethernet converter, socat, ser2net in
// raw mode). The connection is made without blocking and made again at the next write after it
// failed or was closed. Nothing the server sends on a connection before the program's first
// byte on it is taken as received: it cannot answer anything asked on this connection (a
// server may still hold the rest of a response cut off with the last one), so the program's
// first bytes wait until the server has been quiet for a moment.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/clock.h"
#include "pc/host/serial_host.h"

namespace pc {
namespace {

constexpr size_t kMaxPendingOutput = 4096;
constexpr uint64_t kRetryIntervalMs = 1000;
// How long a transaction waits for a connection under way (host time).
constexpr int kConnectWaitMs = 1000;
// A new connection's first output waits until the server has sent nothing for this long, but
// no longer than kSettleMaxMs after the connection was made.
constexpr uint64_t kQuietMs = 100;
constexpr uint64_t kSettleMaxMs = 1000;

class TcpSerialBackend final : public SerialBackend {
 public:
  TcpSerialBackend(std::string host, std::string port)
      : host_(std::move(host)), port_(std::move(port)) {}
  ~TcpSerialBackend() override { Close(); }

  void Configure(const LineSettings&) override { Connect(NowMs()); }
  void SetModemControl(bool, bool) override { Connect(NowMs()); }
  uint8_t ModemStatus() override {
    return fd_ >= 0 && !connecting_ ? MODEM_CTS | MODEM_DSR | MODEM_DCD : 0;
  }

  void Write(const uint8_t* data, size_t size, uint64_t nowMs) override {
    if (!Connect(nowMs)) return;  // nowhere to send to: the bytes are lost, as the problem says
    const size_t lost = HoldOutput(pending_, data, size, 2 * kMaxPendingOutput);
    if (lost > 0) {
      lostOutput_ += lost;
      problem_ = OutputLostText(Name(), lostOutput_);
    }
    FlushPending();
  }

  size_t Read(uint8_t* data, size_t max, uint64_t) override {
    if (fd_ < 0) return 0;
    if (connecting_ && !FinishConnect()) return 0;
    FlushPending();
    if (fd_ < 0 || max == 0) return 0;
    const ssize_t n = recv(fd_, data, max, 0);
    if (n > 0 && !sent_) {
      // Nothing has been asked on this connection: what comes is left over, not received.
      quietUntilMs_ = std::min(NowMs() + kQuietMs, settleLimitMs_);
      LookForTelnet(data, static_cast<size_t>(n));
      return 0;
    }
    std::string gone;
    const size_t got = BytesRead(n, "the server closed the connection", &gone);
    if (got > 0) ForgetLostOutput();  // the line carries bytes again
    if (!gone.empty()) Fail(gone);
    return got;
  }

  bool OpenNow(uint64_t nowMs) override {
    if (!Connect(nowMs, true)) return false;
    if (connecting_) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, kConnectWaitMs);
      if (!FinishConnect() && fd_ >= 0) {
        // The server has not accepted within the wait (a host that drops the request, a full
        // backlog): the transaction fails now, and the next one tries again.
        Close();
        problem_ = "cannot connect to " + Name() + ": " + std::strerror(ETIMEDOUT);
        lastAttemptMs_ = nowMs;
      }
    }
    return fd_ >= 0;
  }

  bool IsOpen() const override { return fd_ >= 0; }
  int PollFd() const override { return fd_; }
  short PollEvents() const override {
    const bool sending = !pending_.empty() && !Holding(NowMs());
    return static_cast<short>(POLLIN | (connecting_ || sending ? POLLOUT : 0));
  }
  int64_t MsUntilDue(uint64_t nowMs) const override {
    if (pending_.empty() || !Holding(nowMs)) return -1;
    return static_cast<int64_t>(quietUntilMs_ - nowMs);
  }
  bool CanWrite() const override { return pending_.size() < kMaxPendingOutput; }
  std::string Problem() const override { return problem_; }

 private:
  std::string Name() const { return host_ + ":" + port_; }

  // Starts a connection unless one is open or under way; true when bytes can be queued. After
  // a failure it is tried again at most once a second, or at once when now is set.
  bool Connect(uint64_t nowMs, bool now = false) {
    if (fd_ >= 0) return true;
    if (!now && attempted_ && nowMs - lastAttemptMs_ < kRetryIntervalMs) return false;
    attempted_ = true;
    lastAttemptMs_ = nowMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
    if (r != 0) {
      problem_ = "cannot connect to " + Name() + ": " + gai_strerror(r);
      return false;
    }
    int lastError = 0;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
      const int fd =
          socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        lastError = errno;
        continue;
      }
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const bool done = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
      if (done || errno == EINPROGRESS) {
        fd_ = fd;
        connecting_ = !done;
      } else {
        lastError = errno;
        close(fd);
      }
    }
    freeaddrinfo(found);
    if (fd_ < 0) {
      problem_ = "cannot connect to " + Name() + ": " + std::strerror(lastError);
      return false;
    }
    pending_.clear();
    if (!connecting_) Connected();
    return true;
  }

  // A connection is made: nothing sent on it yet, the first output waits for a quiet moment.
  void Connected() {
    problem_.clear();
    sent_ = false;
    opening_.clear();
    const uint64_t now = NowMs();
    quietUntilMs_ = now + kQuietMs;
    settleLimitMs_ = now + kSettleMaxMs;
  }

  // A telnet server (ser2net in telnet or RFC 2217 mode) opens with option negotiation: IAC
  // (0xFF) and WILL, WONT, DO, DONT or SB. A Modbus slave never sends 0xFF first (no node has
  // that address), so the first two bytes of a connection tell.
  void LookForTelnet(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && opening_.size() < 2; ++i) opening_.push_back(data[i]);
    if (opening_.size() == 2 && opening_[0] == 0xFF && opening_[1] >= 0xFA && opening_[1] <= 0xFE) {
      problem_ = "the server at " + Name() + " speaks telnet: set it to raw TCP";
    }
  }

  // The program's first output on this connection still waits.
  bool Holding(uint64_t nowMs) const { return !sent_ && nowMs < quietUntilMs_; }

  // A connection under way: true once it is made, false while waiting or after it failed.
  bool FinishConnect() {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
      Close();
      problem_ = "cannot connect to " + Name() + ": " + std::strerror(error);
      return false;
    }
    connecting_ = false;
    Connected();
    return true;
  }

  void FlushPending() {
    if (Holding(NowMs())) return;
    while (fd_ >= 0 && !connecting_ && !pending_.empty()) {
      const ssize_t n = send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
      if (n > 0) {
        sent_ = true;
        pending_.erase(pending_.begin(), pending_.begin() + n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail(std::strerror(errno));
        break;
      }
    }
  }

  void Fail(const std::string& reason) {
    Close();
    problem_ = "the connection to " + Name() + " was lost (" + reason + ")";
    lastAttemptMs_ = NowMs();
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    connecting_ = false;
    pending_.clear();
    lostOutput_ = 0;
  }

  void ForgetLostOutput() {
    if (lostOutput_ == 0) return;
    if (problem_ == OutputLostText(Name(), lostOutput_)) problem_.clear();
    lostOutput_ = 0;
  }

  std::string host_, port_;
  int fd_ = -1;
  bool connecting_ = false;
  bool attempted_ = false;
  uint64_t lastAttemptMs_ = 0;
  std::vector<uint8_t> pending_;
  bool sent_ = false;             // the program has sent bytes on this connection
  std::vector<uint8_t> opening_;  // the first bytes the server sent on it
  uint64_t quietUntilMs_ = 0;     // its first bytes wait until then
  uint64_t settleLimitMs_ = 0;    // but not longer
  uint64_t lostOutput_ = 0;       // bytes the program wrote that did not fit behind pending_
  std::string problem_;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeTcpSerialBackend(const std::string& host,
                                                        const std::string& port) {
  return std::make_unique<TcpSerialBackend>(host, port);
}

}  // namespace pc
