// The link over the TCP backend against a serial server on the loopback interface that drops
// the connection in the middle of a response: the retry on the new connection must see nothing
// of the old one, whatever the server still held of the cut-off response.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "modbus/modbus_protocol.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "support/crc_frames.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_frames::WithCrc;

// A serial server served at the machine's safe points. Connection k gets, at once on accept,
// the bytes of atAccept[k]; after each request of 8 bytes it sends reply[k] and, when hangUp[k]
// is set, closes the connection.
class LoopbackServer final : public pc::SafePointClient {
 public:
  struct Connection {
    Bytes atAccept;
    Bytes reply;
    bool hangUp = false;
  };

  explicit LoopbackServer(std::vector<Connection> script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
      port_ = ntohs(a.sin_port);
    }
    pc::AddSafePointClient(this);
  }
  ~LoopbackServer() override {
    pc::RemoveSafePointClient(this);
    if (conn_ >= 0) close(conn_);
    close(listener_);
  }

  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

  bool Service(uint64_t) override {
    if (conn_ < 0) {
      conn_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (conn_ < 0) return false;
      current_ = accepted_ < static_cast<int>(script_.size()) ? &script_[accepted_] : nullptr;
      ++accepted_;
      got_ = 0;
      if (current_ && !current_->atAccept.empty()) Send(current_->atAccept);
    }
    uint8_t buffer[256];
    const ssize_t n = recv(conn_, buffer, sizeof buffer, 0);
    if (n == 0) {
      close(conn_);
      conn_ = -1;
      return false;
    }
    if (n < 0 || !current_) return false;
    got_ += static_cast<size_t>(n);
    if (got_ >= 8) {
      got_ -= 8;
      if (!current_->reply.empty()) Send(current_->reply);
      if (current_->hangUp) {
        close(conn_);
        conn_ = -1;
      }
    }
    return false;
  }

 private:
  void Send(const Bytes& bytes) {
    EXPECT_EQ(send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  std::vector<Connection> script_;
  int listener_ = -1, conn_ = -1, port_ = 0, accepted_ = 0;
  Connection* current_ = nullptr;
  size_t got_ = 0;
};

class TcpReconnectTest : public HeadlessTest {
 protected:
  void TearDown() override {
    SerialClose(0);
    HeadlessTest::TearDown();
  }
  static void UseServer(int port) {
    StartHeadless({.com1 = "tcp:127.0.0.1:" + std::to_string(port)});
    SerialSetBuffer(0, 1600, 1550, 100);
    SerialSetFlowControl(0, SERIAL_FLOW_NONE);
    uint16_t status = SERIAL_OK;
    SerialOpen(0, 19200, 0, 1, 8, status);
    ASSERT_EQ(status, SERIAL_OK);
  }
  LinkSession session;  // COM1, with kvt's rules
};

TEST_F(TcpReconnectTest, NothingOfACutOffResponseIsReadIntoTheRetry) {
  const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes response = WithCrc({1, 3, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // 15 bytes
  const Bytes head(response.begin(), response.begin() + 7);
  const Bytes rest(response.begin() + 7, response.end());
  // The rest of a longer response (a zone block) that the server held when it dropped.
  Bytes longRest;
  for (int i = 0; i < 40; ++i) longRest.push_back(static_cast<uint8_t>(0x30 + i));
  // The close ends the first attempt at once, not after the 10 s gap: the retry follows after
  // its pause and the new connection's settling (well within 2 s of the virtual clock).
  constexpr uint64_t kPromptMs = 2000;
  const struct {
    const char* name;
    LoopbackServer::Connection second;
    LinkResult expected;
    uint64_t maxMs;  // the whole transaction, on the virtual clock
  } cases[] = {
      // The retry is answered after the rest of the cut-off response.
      {"answered", {rest, response, false}, LINK_OK, kPromptMs},
      // The monitor gives no answer to the retry: a time-out, not a CRC error of old bytes; only
      // the retry waits for the gap.
      {"silent", {longRest, {}, false}, LINK_TIMEOUT, LINK_IDLE_LIMIT_MS + kPromptMs},
      // The server closes again during the retry: both attempts end at once.
      {"closed again", {{}, {}, true}, LINK_TIMEOUT, kPromptMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server({{{}, head, true}, c.second});
    ASSERT_GT(server.Port(), 0);
    UseServer(server.Port());
    Bytes data(10, 0);
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(Transact(session, 1, MODBUS_READ_BLOCK, 17, data.data(), 10), c.expected);
    EXPECT_LE(pc::NowMs() - start, c.maxMs);
    EXPECT_EQ(server.Accepted(), 2) << "the retry went over a new connection";
    if (c.expected == LINK_OK) {
      EXPECT_EQ(data, block);
    }
    SerialClose(0);
  }
}

}  // namespace
