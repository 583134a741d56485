// The TCP backend: a TCP serial server (a serial-to-Ethernet converter, socat, ser2net), raw or
// telnet with COM port control (RFC 2217): named so (rfc2217:), or a tcp: server recognised by
// the telnet negotiation it opens with. The connection is made without blocking, with TCP
// keepalive (a dead peer is noticed within 25 s), and made again at the next write or
// transaction after it failed or was closed. Nothing the server sends on a connection before the
// program's first byte on it is taken as received: it cannot answer anything asked on this
// connection (a server may still hold the rest of a response cut off with the last one), so the
// program's first bytes wait until the server has been quiet for a moment.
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
#include "pc/host/rfc2217_client.h"
#include "pc/host/serial_host.h"
#include "pc/host/telnet_codec.h"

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
// Keepalive: the first probe after 10 s of silence, then every 5 s; 3 unanswered end it. Bytes
// sent and not acknowledged for as long end it too (the kernel would retry for many minutes).
constexpr int kKeepIdleS = 10, kKeepIntervalS = 5, kKeepProbes = 3;
constexpr unsigned kUnacknowledgedMs = (kKeepIdleS + kKeepProbes * kKeepIntervalS) * 1000;

void KeepAlive(int fd) {
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMs, sizeof kUnacknowledgedMs);
}

class TcpSerialBackend final : public SerialBackend {
 public:
  TcpSerialBackend(std::string host, std::string port, bool rfc2217)
      : host_(std::move(host)), port_(std::move(port)), rfc2217_(rfc2217) {}
  ~TcpSerialBackend() override { Close(); }

  void Configure(const LineSettings& line) override {
    line_ = line;
    if (telnet_ && !connecting_) Queue(client_.SetLine(line));
    Connect(NowMs());
  }
  void SetModemControl(bool, bool) override { Connect(NowMs()); }
  uint8_t ModemStatus() override {
    return fd_ >= 0 && !connecting_ ? MODEM_CTS | MODEM_DSR | MODEM_DCD : 0;
  }

  void Write(const uint8_t* data, size_t size, uint64_t nowMs) override {
    if (!Connect(nowMs)) return;  // nowhere to send to: the bytes are lost, as the problem says
    const size_t room = 2 * kMaxPendingOutput - std::min(wire_.size(), kMaxPendingOutput);
    const size_t lost = HoldOutput(pending_, data, size, room);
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
    // What came is acknowledged at once, not after the kernel's delay (up to 40 ms): a server
    // that holds its next small segment until the last is acknowledged (Nagle: ser2net's answer
    // to the purge, then the response) sends the response without that wait. The kernel drops
    // the setting as it goes, so it is set after every read.
    if (n > 0) {
      const int one = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }
    std::string gone;
    size_t got = BytesRead(n, "the server closed the connection", &gone);
    if (got > 0) ForgetLostOutput();  // the line carries bytes again
    if (!gone.empty()) Fail(gone);
    if (got == 0) return 0;
    if (!telnet_ && opening_.size() < 2) LookForTelnet(data, got);
    if (telnet_) got = TakeTelnet(data, got);
    if (!sent_) {
      // Nothing has been asked on this connection: what comes is left over, not received.
      quietUntilMs_ = std::min(NowMs() + kQuietMs, settleLimitMs_);
      return 0;
    }
    return got;
  }

  bool OpenNow(uint64_t nowMs) override {
    // A request follows: what the server still holds of the line from before goes.
    if (fd_ >= 0 && !connecting_ && telnet_) Queue(client_.Purge());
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
    const bool sending = !wire_.empty() || (!pending_.empty() && !Holding(NowMs()));
    return static_cast<short>(POLLIN | (connecting_ || sending ? POLLOUT : 0));
  }
  int64_t MsUntilDue(uint64_t nowMs) const override {
    if (pending_.empty() || !Holding(nowMs)) return -1;
    uint64_t until = quietUntilMs_;
    if (telnet_ && client_.Waiting(nowMs)) until = std::max(until, client_.WaitEndsMs());
    return static_cast<int64_t>(until - nowMs);
  }
  bool CanWrite() const override { return pending_.size() + wire_.size() < kMaxPendingOutput; }
  std::string Problem() const override { return problem_; }
  std::vector<LineNote> TakeNotes() override {
    TellOutcome(NowMs());
    return std::move(notes_);
  }

 private:
  // HOST:PORT, an IPv6 address in brackets ([::1]:4001) as it was named.
  std::string Name() const {
    const bool ipv6 = host_.find(':') != std::string::npos;
    return (ipv6 ? "[" + host_ + "]" : host_) + ":" + port_;
  }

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
      KeepAlive(fd);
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
    wire_.clear();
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
    telnet_ = false;
    if (rfc2217_) StartTelnet();
  }

  // The telnet negotiation starts on this connection: the server's commands are answered from
  // now on, and the program's output waits until the line is set (or for at most a second).
  void StartTelnet() {
    telnet_ = true;
    told_ = false;
    decoder_.Reset();
    Queue(client_.Start(line_, NowMs()));
  }

  // A telnet server (ser2net in telnet or RFC 2217 mode) opens with option negotiation: IAC
  // (0xFF) and WILL, WONT, DO, DONT or SB. A Modbus slave never sends 0xFF first (no node has
  // that address), so the first two bytes of a connection tell. Those seen so far are decoded
  // with the rest once they tell (one byte may come alone).
  void LookForTelnet(const uint8_t* data, size_t size) {
    const size_t before = opening_.size();
    for (size_t i = 0; i < size && opening_.size() < 2; ++i) opening_.push_back(data[i]);
    if (opening_.size() < 2 || opening_[0] != telnet::IAC || opening_[1] < telnet::SB ||
        opening_[1] == telnet::IAC) {
      return;
    }
    StartTelnet();
    if (before == 1) {  // the IAC that came alone: decoded ahead of these bytes
      std::vector<uint8_t> ignored;
      std::vector<telnet::Command> none;
      decoder_.Decode(opening_.data(), 1, &ignored, &none);
    }
  }

  // The telnet bytes at data, size of them: the commands answered, the data bytes moved to the
  // front; how many there are.
  size_t TakeTelnet(uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    std::vector<telnet::Command> commands;
    decoder_.Decode(data, size, &bytes, &commands);
    Queue(client_.Take(commands));
    std::copy(bytes.begin(), bytes.end(), data);
    return bytes.size();
  }

  // Bytes of the protocol itself: sent ahead of the program's held output.
  void Queue(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || fd_ < 0) return;
    wire_.insert(wire_.end(), bytes.begin(), bytes.end());
    FlushPending();
  }

  // Once the negotiation has an outcome, it is noted as the notes are taken (after a
  // transaction, the line as the program set it by then): told for a tcp: server found to speak
  // telnet or one that would not set the line, in the trace only for what an rfc2217: name
  // asked for. Each text once for the backend's life, however often it connects.
  void TellOutcome(uint64_t nowMs) {
    const std::string server = "the server at " + Name();
    if (silent_) {
      silent_ = false;
      Note(server +
               " does not answer the telnet negotiation (RFC 2217): taken for a raw TCP "
               "server; name it tcp:" +
               Name(),
           true);
      return;
    }
    if (!telnet_ || told_) return;
    using Outcome = Rfc2217Client::Outcome;
    const Outcome outcome = client_.State(nowMs);
    if (outcome == Outcome::NEGOTIATING || outcome == Outcome::SILENT) return;
    told_ = true;
    const std::string line = LineSettingsText(line_);
    if (outcome == Outcome::REFUSED) {
      Note(server + (rfc2217_ ? " refuses" : " speaks telnet but refuses") +
               " COM port control (RFC 2217): the line could not be set; set the server to " + line,
           true);
      return;
    }
    if (outcome == Outcome::UNACKNOWLEDGED) {
      Note(server + " did not acknowledge the line settings within 1 s (RFC 2217): used as set",
           false);
    }
    Note(server + (rfc2217_ ? "" : " speaks telnet") + " (RFC 2217): line set to " + line,
         !rfc2217_);
  }

  void Note(const std::string& text, bool tell) {
    for (const std::string& t : noted_) {
      if (t == text) return;
    }
    noted_.push_back(text);
    notes_.push_back({text, tell});
  }

  // The program's first output on this connection still waits: for a quiet moment, and on a
  // telnet connection for the line to be set.
  bool Holding(uint64_t nowMs) const {
    if (sent_) return false;
    return nowMs < quietUntilMs_ || (telnet_ && client_.Waiting(nowMs));
  }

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
    if (fd_ < 0 || connecting_) return;
    if (!pending_.empty() && !Holding(NowMs())) {
      // A server named rfc2217: that never answered the negotiation is taken for the raw server
      // it most likely is: its bytes go as they are from now on.
      if (telnet_ && client_.State(NowMs()) == Rfc2217Client::Outcome::SILENT) {
        telnet_ = false;
        silent_ = true;
      }
      // The program's bytes join the protocol's: doubled 0xFF on a telnet connection.
      if (telnet_) {
        const std::vector<uint8_t> escaped = telnet::EscapeData(pending_.data(), pending_.size());
        wire_.insert(wire_.end(), escaped.begin(), escaped.end());
      } else {
        wire_.insert(wire_.end(), pending_.begin(), pending_.end());
      }
      pending_.clear();
      sent_ = true;
    }
    while (fd_ >= 0 && !wire_.empty()) {
      const ssize_t n = send(fd_, wire_.data(), wire_.size(), MSG_NOSIGNAL);
      if (n > 0) {
        wire_.erase(wire_.begin(), wire_.begin() + n);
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
    telnet_ = false;
    pending_.clear();
    wire_.clear();
    lostOutput_ = 0;
  }

  void ForgetLostOutput() {
    if (lostOutput_ == 0) return;
    if (problem_ == OutputLostText(Name(), lostOutput_)) problem_.clear();
    lostOutput_ = 0;
  }

  std::string host_, port_;
  bool rfc2217_;  // named as an RFC 2217 server: telnet from the start
  LineSettings line_;
  int fd_ = -1;
  bool connecting_ = false;
  bool attempted_ = false;
  uint64_t lastAttemptMs_ = 0;
  std::vector<uint8_t> pending_;  // the program's bytes, not yet sent
  std::vector<uint8_t> wire_;     // bytes for the socket, as they go on it
  bool telnet_ = false;           // this connection speaks telnet
  telnet::Decoder decoder_;
  Rfc2217Client client_;
  bool told_ = false;               // the negotiation's outcome on this connection is noted
  bool silent_ = false;             // it went raw for want of an answer; not noted yet
  std::vector<std::string> noted_;  // every note's text so far
  std::vector<LineNote> notes_;     // those not taken yet
  bool sent_ = false;               // the program has sent bytes on this connection
  std::vector<uint8_t> opening_;    // the first bytes the server sent on it
  uint64_t quietUntilMs_ = 0;       // its first bytes wait until then
  uint64_t settleLimitMs_ = 0;      // but not longer
  uint64_t lostOutput_ = 0;         // bytes the program wrote that did not fit behind pending_
  std::string problem_;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeTcpSerialBackend(const std::string& host,
                                                    const std::string& port, bool rfc2217) {
  return std::make_unique<TcpSerialBackend>(host, port, rfc2217);
}

}  // namespace pc
