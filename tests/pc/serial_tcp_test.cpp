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
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

// A listening socket on 127.0.0.1 with a port of the kernel's choice.
int Listen(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Serves safe points while waiting (two seconds at most) for fd to become readable.
bool ServeUntilReadable(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return true;
    pc::SafePoint();
  }
  return false;
}

std::vector<uint8_t> Receive(int fd, size_t count) {
  std::vector<uint8_t> got;
  while (got.size() < count && ServeUntilReadable(fd)) {
    uint8_t buf[256];
    const ssize_t n = recv(fd, buf, std::min(sizeof buf, count - got.size()), 0);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

int Accept(int listener) {
  return ServeUntilReadable(listener) ? accept(listener, nullptr, nullptr) : -1;
}

class SerialTcpTest : public HeadlessTest {
 protected:
  static void UseServer(const std::string& portName) {
    StartHeadless({.com1 = portName});
    pc::CpuRegisters r;
    r.ax = 0xE3;
    pc::SoftwareInterrupt(0x14, r);  // programming the port connects
  }
  static std::vector<uint8_t> ReceiveThroughUart(size_t count) {
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
        got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
      }
    }
    return got;
  }
};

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
       "SIM is neither a device nor a port name (sim, tcp:HOST:PORT, none)"},
      {"rfc2217:gw:4001", Kind::DEVICE, "", "",
       "rfc2217:gw:4001 is neither a device nor a port name (sim, tcp:HOST:PORT, none)"},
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

// A server in telnet mode negotiates options as the connection opens: it is told at once, as
// the port's trouble; a raw server's left-over bytes are no telnet.
TEST_F(SerialTcpTest, ATelnetServerIsToldToBeSetToRawTcp) {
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
    for (const std::string& s : c.sends) {
      ASSERT_EQ(send(server, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
      for (int i = 0; i < 20; ++i) pc::SafePoint();
    }
    for (int i = 0; i < 200 && pc::SerialPortProblem(0).empty(); ++i) pc::SafePoint();
    EXPECT_EQ(pc::SerialPortProblem(0),
              c.telnet ? "COM1: the server at 127.0.0.1:" + std::to_string(port) +
                             " speaks telnet: set it to raw TCP"
                       : "");
    close(server);
    close(listener);
  }
}

}  // namespace
