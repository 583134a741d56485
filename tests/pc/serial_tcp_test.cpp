// The TCP backend against a raw serial server on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/host/serial_host.h"
#include "pc/host/uart.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "pc/serial_tcp_fixture.h"
#include "support/loopback_server.h"
#include "support/test_machine.h"

namespace {

using loopback::Accept;
using loopback::Listen;
using loopback::Receive;

TEST_F(SerialTcpTest, BytesBothWaysAndAReconnectAfterTheServerHungUp) {
  int port = 0;
  const int listener = Listen(&port);
  ASSERT_GE(listener, 0);
  UseServer("tcp:127.0.0.1:" + std::to_string(port));
  const int first = Accept(listener);
  ASSERT_GE(first, 0);
  pc::OutPort(kCom1, 0x01);
  pc::OutPort(kCom1, 0x03);
  EXPECT_EQ(Receive(first, 2), (std::vector<uint8_t>{0x01, 0x03}));
  ASSERT_EQ(send(first, "\x11\x13\x00", 3, 0), 3);
  EXPECT_EQ(ReceiveThroughUart(3), (std::vector<uint8_t>{0x11, 0x13, 0x00}));

  close(first);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (pc::SerialPortProblem(0).empty() && std::chrono::steady_clock::now() < deadline) {
    pc::SafePoint();
  }
  EXPECT_EQ(pc::SerialPortProblem(0), "COM1: the connection to 127.0.0.1:" + std::to_string(port) +
                                          " was lost (the server closed the connection)");
  pc::Delay(1000);
  pc::OutPort(kCom1, 0x05);  // the next transaction connects again
  const int second = Accept(listener);
  ASSERT_GE(second, 0);
  EXPECT_EQ(Receive(second, 1), std::vector<uint8_t>{0x05});
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  close(second);
  close(listener);
}

// A server whose backlog is full never accepts: the transaction's wait for the connection ends
// with "Connection timed out", not with a connection lost or silence.
TEST_F(SerialTcpTest, AServerThatNeverAcceptsIsToldAsATimedOutConnection) {
  int port = 0;
  const int listener = Listen(&port);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(listen(listener, 0), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<int> fillers;  // they take what room the backlog has; later requests are dropped
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  UseServer("tcp:127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(pc::SerialPortConnected(0));
  EXPECT_EQ(pc::SerialPortProblem(0),
            "COM1: cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection timed out");
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST(PortNames, EachKindAndWhyAValueNamesNoPort) {
  using Kind = pc::PortName::Kind;
  const struct {
    const char* value;
    Kind kind;
    const char* host;
    const char* port;
    const char* problem;
  } cases[] = {
      {"", Kind::NONE, "", "", ""},
      {"none", Kind::NONE, "", "", ""},
      {"sim", Kind::SIM, "", "", ""},
      {"tcp:192.0.2.10:4001", Kind::TCP, "192.0.2.10", "4001", ""},
      {"tcp:[2001:db8::7]:65535", Kind::TCP, "2001:db8::7", "65535", ""},
      {"tcp:gw:1", Kind::TCP, "gw", "1", ""},
      {"tcp:gw:65536", Kind::TCP, "gw", "65536",
       "tcp:gw:65536: the TCP port must be a number from 1 to 65535"},
      {"tcp:gw:99999", Kind::TCP, "gw", "99999",
       "tcp:gw:99999: the TCP port must be a number from 1 to 65535"},
      {"tcp:gw", Kind::TCP, "gw", "", "tcp:gw names no port: give it as tcp:HOST:PORT"},
      {"tcp:", Kind::TCP, "", "", "tcp: names no host: give it as tcp:HOST:PORT"},
      {"/dev/null", Kind::DEVICE, "", "", ""},
      {"/dev/ttyUSB97", Kind::DEVICE, "", "", ""},  // may be plugged in later
      {"/etc/hostname", Kind::DEVICE, "", "", "cannot use /etc/hostname: it is not a serial device"},
      {"/", Kind::DEVICE, "", "", "cannot use /: it is not a serial device"},
      {"SIM", Kind::DEVICE, "", "",
       "SIM is neither a device nor a port name (sim, tcp:HOST:PORT, rfc2217:HOST:PORT, "
       "none)"},
      {"rfc2217:gw:4001", Kind::RFC2217, "gw", "4001", ""},
      {"rfc2217:[fe80::1%eth0]:2217", Kind::RFC2217, "fe80::1%eth0", "2217", ""},
      {"rfc2217:gw", Kind::RFC2217, "gw", "",
       "rfc2217:gw names no port: give it as rfc2217:HOST:PORT"},
      {"rfc2217:[::1]:0", Kind::RFC2217, "::1", "0",
       "rfc2217:[::1]:0: the TCP port must be a number from 1 to 65535"},
      {"RFC2217:gw:4001", Kind::DEVICE, "", "",
       "RFC2217:gw:4001 is neither a device nor a port name (sim, tcp:HOST:PORT, "
       "rfc2217:HOST:PORT, none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const pc::PortName name = pc::ParsePortName(c.value);
    EXPECT_EQ(name.kind, c.kind);
    EXPECT_EQ(name.host, c.host);
    EXPECT_EQ(name.port, c.port);
    EXPECT_EQ(name.problem, c.problem);
  }
}

TEST_F(SerialTcpTest, ARefusedConnectionIsReported) {
  int port = 0;
  const int listener = Listen(&port);
  ASSERT_GE(listener, 0);
  close(listener);  // nobody listens there now
  UseServer("tcp:127.0.0.1:" + std::to_string(port));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (pc::SerialPortProblem(0).empty() && std::chrono::steady_clock::now() < deadline) {
    pc::SafePoint();
  }
  EXPECT_EQ(pc::SerialPortProblem(0),
            "COM1: cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

}  // namespace

namespace {

TEST_F(SerialTcpTest, AServerNamedWithoutAPortIsToldSo) {
  const struct {
    const char* name;
    const char* problem;
  } cases[] = {
      {"tcp:192.0.2.10", "COM1: tcp:192.0.2.10 names no port: give it as tcp:HOST:PORT"},
      {"tcp:serial-server:", "COM1: tcp:serial-server names no port: give it as tcp:HOST:PORT"},
      {"tcp:[::1]", "COM1: tcp:[::1] names no port: give it as tcp:HOST:PORT"},
      {"tcp::4001", "COM1: tcp::4001 names no host: give it as tcp:HOST:PORT"},
      {"tcp:h:99999", "COM1: tcp:h:99999: the TCP port must be a number from 1 to 65535"},
      {"tcp:h:0", "COM1: tcp:h:0: the TCP port must be a number from 1 to 65535"},
      {"tcp:h:-1", "COM1: tcp:h:-1: the TCP port must be a number from 1 to 65535"},
      {"tcp:h:4001x", "COM1: tcp:h:4001x: the TCP port must be a number from 1 to 65535"},
      {"tcp:[::1]:070000", "COM1: tcp:[::1]:070000: the TCP port must be a number from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseServer(c.name);
    pc::SafePoint();
    EXPECT_EQ(pc::SerialPortProblem(0), c.problem);
  }
}

}  // namespace

namespace {

// A server in telnet mode negotiates options as the connection opens: the program answers with
// its own negotiation at once, before any request, and reports no problem; a raw server's
// left-over bytes are no telnet and get no answer.
TEST_F(SerialTcpTest, ATelnetServerIsRecognisedAtConnect) {
  const std::vector<uint8_t> clientOpening = {0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFB,
                                              0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x2C};
  const struct {
    const char* name;
    std::vector<std::string> sends;  // what the server sends on accept, one send each
    bool telnet;
  } cases[] = {
      {"DO and WILL", {std::string("\xFF\xFD\x03\xFF\xFB\x01", 6)}, true},
      {"split IAC WONT", {std::string("\xFF", 1), std::string("\xFC\x01", 2)}, true},
      {"IAC SB", {std::string("\xFF\xFA\x2C\x01", 4)}, true},
      {"left-over Modbus bytes", {std::string("\x01\x03\x0A\xFF\xFB", 5)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int port = 0;
    const int listener = Listen(&port);
    ASSERT_GE(listener, 0);
    UseServer("tcp:127.0.0.1:" + std::to_string(port));
    const int server = Accept(listener);
    ASSERT_GE(server, 0);
    std::vector<uint8_t> answered;
    for (const std::string& s : c.sends) {
      ASSERT_EQ(send(server, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
      const std::vector<uint8_t> got = loopback::ReceiveFor(server, 20);
      answered.insert(answered.end(), got.begin(), got.end());
    }
    const std::vector<uint8_t> rest = loopback::ReceiveFor(server, 200);
    answered.insert(answered.end(), rest.begin(), rest.end());
    if (c.telnet) {
      ASSERT_GE(answered.size(), clientOpening.size());
      EXPECT_EQ(std::vector<uint8_t>(answered.begin(), answered.begin() + clientOpening.size()),
                clientOpening);
    } else {
      EXPECT_EQ(answered, std::vector<uint8_t>{});
    }
    EXPECT_EQ(pc::SerialPortProblem(0), "");
    close(server);
    close(listener);
  }
}

}  // namespace
