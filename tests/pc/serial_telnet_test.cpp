// The TCP backend against scripted telnet servers on the loopback interface: one with COM port
// control, one that refuses it, one that never acknowledges the settings, commands split across
// reads and notifications among the data.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/host/telnet_codec.h"
#include "pc/serial_ports.h"
#include "pc/serial_tcp_fixture.h"
#include "support/loopback_server.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace telnet = pc::telnet;
constexpr uint8_t IAC = telnet::IAC, WILL = telnet::WILL, WONT = telnet::WONT, DO = telnet::DO,
                  DONT = telnet::DONT;
constexpr uint8_t COM_PORT = telnet::OPTION_COM_PORT, BINARY = telnet::OPTION_BINARY,
                  SGA = telnet::OPTION_SGA, ECHO = 1, TERMINAL_TYPE = 24;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Neg(uint8_t verb, uint8_t option) { return telnet::Negotiation(verb, option); }
Bytes ComPort(const Bytes& parameters) { return telnet::Subnegotiation(COM_PORT, parameters); }

// What the client asks for as it opens.
const Bytes kClientOpening =
    Concat({Neg(WILL, BINARY), Neg(DO, BINARY), Neg(WILL, SGA), Neg(DO, SGA), Neg(WILL, COM_PORT)});
// The line as the tests' BIOS call programs it: 9600 8N1, no flow control.
const Bytes kSettings9600 = Concat({ComPort({1, 0x00, 0x00, 0x25, 0x80}), ComPort({2, 8}),
                                    ComPort({3, 1}), ComPort({4, 1}), ComPort({5, 1})});
const Bytes kSettings19200 = Concat({ComPort({1, 0x00, 0x00, 0x4B, 0x00}), ComPort({2, 8}),
                                     ComPort({3, 1}), ComPort({4, 1}), ComPort({5, 1})});
const Bytes kAcknowledgements = Concat({ComPort({101, 0x00, 0x00, 0x25, 0x80}), ComPort({102, 8}),
                                        ComPort({103, 1}), ComPort({104, 1}), ComPort({105, 1})});
// ser2net's opening in telnet mode with RFC 2217, cut in the middle of a command.
const Bytes kSer2netOpeningFirst = {IAC, WILL, SGA, IAC, DO, SGA, IAC};
const Bytes kSer2netOpeningSecond = Concat({{WILL, BINARY}, Neg(DO, BINARY), Neg(DO, COM_PORT)});

void SendThroughUart(const Bytes& bytes) {
  for (uint8_t b : bytes) pc::OutPort(kCom1, b);
}

class SerialTelnetTest : public SerialTcpTest {
 protected:
  void TearDown() override {
    if (server_ >= 0) close(server_);
    if (listener_ >= 0) close(listener_);
    SerialTcpTest::TearDown();
  }
  // COM1 on name + "127.0.0.1:PORT", the connection accepted.
  void Connect(const std::string& scheme) {
    listener_ = loopback::Listen(&port_);
    ASSERT_GE(listener_, 0);
    UseServer(scheme + "127.0.0.1:" + std::to_string(port_));
    server_ = loopback::Accept(listener_);
    ASSERT_GE(server_, 0);
  }
  std::string Server() const { return "the server at 127.0.0.1:" + std::to_string(port_); }

  int listener_ = -1, server_ = -1, port_ = 0;
};

// rfc2217: negotiates at once; once the settings are acknowledged the program's bytes go with
// each 0xFF doubled, what comes has its doubling undone and its commands taken out, and a
// transaction purges the server's buffers first.
TEST_F(SerialTelnetTest, AnRfc2217ServerHasItsLineSetAndItsBytesUnescaped) {
  const uint64_t start = pc::NowMs();
  Connect("rfc2217:");
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  ASSERT_TRUE(loopback::Send(server_, Concat({Neg(DO, BINARY), Neg(WILL, BINARY), Neg(DO, SGA),
                                              Neg(WILL, SGA), Neg(DO, COM_PORT)})));
  EXPECT_EQ(loopback::Receive(server_, kSettings9600.size()), kSettings9600);
  SendThroughUart({0x01, 0xFF, 0x03});
  // Held until the server acknowledges the settings.
  EXPECT_EQ(loopback::ReceiveFor(server_, 50), Bytes{});
  ASSERT_TRUE(loopback::Send(server_, kAcknowledgements));
  EXPECT_EQ(loopback::Receive(server_, 4), (Bytes{0x01, IAC, IAC, 0x03}));
  EXPECT_LT(pc::NowMs() - start, 1000u);

  // A response with 0xFF in it, cut in the middle of a doubled 0xFF and of a notification.
  const Bytes notify = ComPort({106, 0x60});
  const Bytes sends[] = {{0x01, IAC},
                         Concat({{IAC, 0x02}, {notify.begin(), notify.begin() + 2}}),
                         Concat({{notify.begin() + 2, notify.end()}, {IAC, IAC}}),
                         Concat({ComPort({107, 0xB0}), {0x03}})};
  for (const Bytes& part : sends) {
    ASSERT_TRUE(loopback::Send(server_, part));
    loopback::ReceiveFor(server_, 10);
  }
  EXPECT_EQ(ReceiveThroughUart(5), (Bytes{0x01, 0xFF, 0x02, 0xFF, 0x03}));

  EXPECT_TRUE(pc::SerialPortConnected(0));  // a transaction starts
  EXPECT_EQ(loopback::Receive(server_, 7), ComPort({12, 3}));
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  EXPECT_EQ(pc::TakeSerialPortNotes(0),
            (std::vector<pc::LineNote>{
                {"COM1: " + Server() + " (RFC 2217): line set to 9600 8N1", false}}));
}

// A tcp: server that opens with telnet (ser2net's opening, split across two reads) is
// negotiated as an rfc2217: one, what it offers and the client does not support refused; the
// user is told once.
TEST_F(SerialTelnetTest, ATcpServerThatSpeaksTelnetIsNegotiatedAndToldOnce) {
  Connect("tcp:");
  ASSERT_TRUE(loopback::Send(server_, kSer2netOpeningFirst));
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  ASSERT_TRUE(loopback::Send(
      server_, Concat({kSer2netOpeningSecond, Neg(WILL, ECHO), Neg(DO, TERMINAL_TYPE)})));
  const Bytes answers = Concat({kSettings9600, Neg(DONT, ECHO), Neg(WONT, TERMINAL_TYPE)});
  EXPECT_EQ(loopback::Receive(server_, answers.size()), answers);
  ASSERT_TRUE(loopback::Send(server_, kAcknowledgements));
  SendThroughUart({0xFF});
  EXPECT_EQ(loopback::Receive(server_, 2), (Bytes{IAC, IAC}));
  // The program sets the line to 19200 baud (divisor 6): the server is told, and so is the user.
  pc::OutPort(kCom1 + pc::UART_LCR, 0x83);
  pc::OutPort(kCom1 + pc::UART_DATA, 6);
  pc::OutPort(kCom1 + pc::UART_IER, 0);
  pc::OutPort(kCom1 + pc::UART_LCR, 0x03);
  EXPECT_EQ(loopback::Receive(server_, kSettings19200.size()), kSettings19200);
  const std::vector<pc::LineNote> told = {
      {"COM1: " + Server() + " speaks telnet (RFC 2217): line set to 19200 8N1", true}};
  EXPECT_EQ(pc::TakeSerialPortNotes(0), told);
  EXPECT_EQ(pc::TakeSerialPortNotes(0), std::vector<pc::LineNote>{});

  // Connected again after the server restarted: negotiated again (the line as it is now), not
  // told again.
  close(server_);
  for (int i = 0; i < 50 && pc::SerialPortOpen(0); ++i) pc::SafePoint();
  EXPECT_TRUE(pc::SerialPortConnected(0));
  server_ = loopback::Accept(listener_);
  ASSERT_GE(server_, 0);
  ASSERT_TRUE(loopback::Send(server_, Concat({kSer2netOpeningFirst, kSer2netOpeningSecond})));
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size() + kSettings19200.size()),
            Concat({kClientOpening, kSettings19200}));
  ASSERT_TRUE(loopback::Send(server_, kAcknowledgements));
  SendThroughUart({0x07});
  EXPECT_EQ(loopback::Receive(server_, 1), Bytes{0x07});
  EXPECT_EQ(pc::TakeSerialPortNotes(0), std::vector<pc::LineNote>{});
}

// A telnet server without COM port control: its data is still read right (0xFF pairs undone,
// commands taken out), the program's bytes go at once, and the user is told that the line could
// not be set.
TEST_F(SerialTelnetTest, ATelnetServerThatRefusesComPortControlIsStillReadRight) {
  Connect("tcp:");
  ASSERT_TRUE(loopback::Send(server_, Concat({Neg(WILL, ECHO), Neg(WILL, SGA), Neg(DO, SGA)})));
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  ASSERT_TRUE(
      loopback::Send(server_, Concat({Neg(DONT, COM_PORT), Neg(WONT, BINARY), Neg(DONT, BINARY)})));
  EXPECT_EQ(loopback::Receive(server_, 3), Neg(DONT, ECHO));
  SendThroughUart({0x01, 0xFF});
  EXPECT_EQ(loopback::Receive(server_, 3), (Bytes{0x01, IAC, IAC}));
  ASSERT_TRUE(loopback::Send(server_, {0x01, IAC, IAC, IAC, 241, 0x02}));
  EXPECT_EQ(ReceiveThroughUart(3), (Bytes{0x01, 0xFF, 0x02}));
  pc::SerialPortConnected(0);  // no purge without COM port control
  EXPECT_EQ(loopback::ReceiveFor(server_, 50), Bytes{});
  EXPECT_EQ(pc::TakeSerialPortNotes(0),
            (std::vector<pc::LineNote>{
                {"COM1: " + Server() +
                     " speaks telnet but refuses COM port control (RFC 2217): the line could not "
                     "be set; set the server to 9600 8N1",
                 true}}));
}

// A server that takes COM port control and never acknowledges a setting: the program's bytes go
// after a second on the virtual clock, and the trace is told.
TEST_F(SerialTelnetTest, AServerThatNeverAcknowledgesIsUsedAfterASecond) {
  const uint64_t start = pc::NowMs();
  Connect("rfc2217:");
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  ASSERT_TRUE(loopback::Send(server_, Neg(DO, COM_PORT)));
  EXPECT_EQ(loopback::Receive(server_, kSettings9600.size()), kSettings9600);
  SendThroughUart({0x05});
  EXPECT_EQ(loopback::Receive(server_, 1), Bytes{0x05});
  const uint64_t waited = pc::NowMs() - start;
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 1200u);
  EXPECT_EQ(pc::TakeSerialPortNotes(0),
            (std::vector<pc::LineNote>{
                {"COM1: " + Server() +
                     " did not acknowledge the line settings within 1 s (RFC 2217): used as set",
                 false},
                {"COM1: " + Server() + " (RFC 2217): line set to 9600 8N1", false}}));
}

// A raw server named rfc2217: by mistake answers no negotiation: after the second's wait its
// bytes go as they are (0xFF not doubled, nothing taken out), and the user is told.
TEST_F(SerialTelnetTest, ARawServerNamedRfc2217IsTakenForRawAfterASecond) {
  const uint64_t start = pc::NowMs();
  Connect("rfc2217:");
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  SendThroughUart({0x01, 0xFF});
  EXPECT_EQ(loopback::Receive(server_, 2), (Bytes{0x01, 0xFF}));
  EXPECT_GE(pc::NowMs() - start, 1000u);
  ASSERT_TRUE(loopback::Send(server_, {0x01, 0xFF, 0xFB}));
  EXPECT_EQ(ReceiveThroughUart(3), (Bytes{0x01, 0xFF, 0xFB}));
  EXPECT_EQ(pc::TakeSerialPortNotes(0),
            (std::vector<pc::LineNote>{
                {"COM1: " + Server() +
                     " does not answer the telnet negotiation (RFC 2217): taken for a raw TCP "
                     "server; name it tcp:127.0.0.1:" +
                     std::to_string(port_),
                 true}}));
}

// An IPv6 server in brackets: negotiated the same way, and named so.
TEST_F(SerialTelnetTest, AnRfc2217ServerAtAnIpv6Address) {
  listener_ = loopback::Listen(&port_, true);
  if (listener_ < 0) GTEST_SKIP() << "no IPv6 loopback here";
  UseServer("rfc2217:[::1]:" + std::to_string(port_));
  server_ = loopback::Accept(listener_);
  ASSERT_GE(server_, 0);
  EXPECT_EQ(loopback::Receive(server_, kClientOpening.size()), kClientOpening);
  ASSERT_TRUE(loopback::Send(server_, Neg(DONT, COM_PORT)));
  SendThroughUart({0xFF});
  EXPECT_EQ(loopback::Receive(server_, 2), (Bytes{IAC, IAC}));
  EXPECT_EQ(pc::TakeSerialPortNotes(0),
            (std::vector<pc::LineNote>{
                {"COM1: the server at [::1]:" + std::to_string(port_) +
                     " refuses COM port control (RFC 2217): the line could not be set; set the "
                     "server to 9600 8N1",
                 true}}));
}

// Every connection has TCP keepalive: a dead peer is noticed within 10 + 3 × 5 s, also while
// bytes sent to it wait for their acknowledgement.
TEST_F(SerialTelnetTest, EveryConnectionHasKeepalive) {
  Connect("tcp:");
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  ASSERT_EQ(getpeername(server_, reinterpret_cast<sockaddr*>(&peer), &length), 0);
  int client = -1;
  for (int fd = 0; fd < 1024 && client < 0; ++fd) {
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    if (fd != server_ && getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 &&
        own.sin_family == AF_INET && own.sin_port == peer.sin_port) {
      client = fd;
    }
  }
  ASSERT_GE(client, 0);
  const struct {
    int level, name, value;
  } options[] = {{SOL_SOCKET, SO_KEEPALIVE, 1},
                 {IPPROTO_TCP, TCP_KEEPIDLE, 10},
                 {IPPROTO_TCP, TCP_KEEPINTVL, 5},
                 {IPPROTO_TCP, TCP_KEEPCNT, 3},
                 {IPPROTO_TCP, TCP_USER_TIMEOUT, 25000}};
  for (const auto& o : options) {
    int value = 0;
    socklen_t size = sizeof value;
    ASSERT_EQ(getsockopt(client, o.level, o.name, &value, &size), 0);
    EXPECT_EQ(value, o.value) << o.name;
  }
}

}  // namespace
