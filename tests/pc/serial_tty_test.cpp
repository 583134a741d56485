// The tty backend on real pseudo-terminals: line settings, bytes both ways, a device that goes
// away and comes back, exclusive use, a backed-up line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/uart.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

struct Pty {
  int master = -1;
  std::string slave;
};

Pty OpenPty() {
  Pty p;
  p.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return {};
  p.slave = ptsname(p.master);
  return p;
}

// Serves safe points until done() holds; false after two seconds of host time. The pty moves
// bytes within microseconds, so this returns after a few rounds.
bool ServeUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pc::SafePoint();
  }
  return true;
}

// Reads from fd until count bytes came or two seconds passed.
std::vector<uint8_t> ReadBytes(int fd, size_t count) {
  std::vector<uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[4096];
    const ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n > 0) got.insert(got.end(), buf, buf + n);
  }
  return got;
}

std::vector<uint8_t> ReceiveThroughUart(size_t count) {
  std::vector<uint8_t> got;
  ServeUntil([&] {
    while (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
      got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
    }
    return got.size() >= count;
  });
  return got;
}

// The bytes, then a wait of the program's, which hands the gathered bytes to the device.
void WriteThroughUart(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) pc::OutPort(kCom1 + pc::UART_DATA, b);
  pc::Delay(1);
}

// Programs COM1 as the link does: 9600 8N1 through the BIOS, then the divisor 6 for 19200.
void ProgramLinkSettings() {
  pc::CpuRegisters r;
  r.ax = 0xE3;
  pc::SoftwareInterrupt(0x14, r);
  pc::OutPort(kCom1 + pc::UART_LCR, 0x83);
  pc::OutPort(kCom1 + pc::UART_DATA, 6);
  pc::OutPort(kCom1 + pc::UART_IER, 0);
  pc::OutPort(kCom1 + pc::UART_LCR, 0x03);
  pc::OutPort(kCom1 + pc::UART_MCR, 0x0B);
}

constexpr size_t kMaxWritten = 1u << 21;

// Writes byte(0), byte(1) … to COM1 while its transmitter takes them (kMaxWritten at most);
// how many it took.
size_t WriteUntilTheTransmitterIsBusy(const std::function<uint8_t(size_t)>& byte) {
  size_t written = 0;
  while (written < kMaxWritten && (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY)) {
    pc::OutPort(kCom1 + pc::UART_DATA, byte(written));
    ++written;
  }
  return written;
}

std::vector<uint8_t> AllByteValues() {
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

class SerialTtyTest : public HeadlessTest {
 protected:
  void TearDown() override {
    HeadlessTest::TearDown();
    for (int fd : fds_) close(fd);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  Pty NewPty() {
    Pty p = OpenPty();
    if (p.master >= 0) fds_.push_back(p.master);
    return p;
  }

  // COM1 (and COM2 when given) on these paths, the machine restarted.
  static void UsePorts(const std::string& com1, const std::string& com2 = "none") {
    StartHeadless({.com1 = com1, .com2 = com2});
  }

  std::string TempDir() {
    if (dir_.empty()) {
      char pattern[] = "/tmp/kvt-tty-XXXXXX";
      dir_ = mkdtemp(pattern);
    }
    return dir_;
  }

  void CloseMaster(Pty& p) {
    std::erase(fds_, p.master);
    close(p.master);
    p.master = -1;
  }

 private:
  std::vector<int> fds_;
  std::string dir_;
};

TEST_F(SerialTtyTest, LinkSettingsAndBytesBothWays) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  UsePorts(pty.slave);
  ProgramLinkSettings();

  termios tio{};
  ASSERT_EQ(tcgetattr(pty.master, &tio), 0);  // a pty master shows the settings of its slave
  EXPECT_EQ(cfgetospeed(&tio), B19200);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(tio.c_iflag & (IXON | ICRNL | ISTRIP));
  EXPECT_FALSE(tio.c_oflag & OPOST);

  // Every byte value passes unchanged in both directions: XON, XOFF, CR, Ctrl+C included.
  const std::vector<uint8_t> all = AllByteValues();
  WriteThroughUart(all);
  EXPECT_EQ(ReadBytes(pty.master, all.size()), all);
  ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
  EXPECT_EQ(ReceiveThroughUart(all.size()), all);
  EXPECT_EQ(pc::SerialPortProblem(0), "");
}

TEST_F(SerialTtyTest, ADeviceThatGoesAwayIsClosedAndReopenedWhenItIsBack) {
  // A stable name for changing devices, as /dev/serial/by-id gives one for an adapter.
  const std::string link = TempDir() + "/adapter";
  Pty first = NewPty();
  ASSERT_GE(first.master, 0);
  std::filesystem::create_symlink(first.slave, link);
  UsePorts(link);
  ProgramLinkSettings();
  WriteThroughUart({0x10});
  EXPECT_EQ(ReadBytes(first.master, 1), std::vector<uint8_t>{0x10});

  CloseMaster(first);  // unplugged
  ASSERT_TRUE(ServeUntil([] { return !pc::SerialPortProblem(0).empty(); }));
  EXPECT_EQ(pc::SerialPortProblem(0).rfind("COM1: " + link + " was disconnected (", 0), 0u)
      << pc::SerialPortProblem(0);
  for (int i = 0; i < 50; ++i) pc::SafePoint();  // no spinning, no crash on a closed device

  Pty second = NewPty();
  ASSERT_GE(second.master, 0);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second.slave, link);
  WriteThroughUart({0x01});  // within a second of the failure: not tried yet, the byte is lost
  pc::Delay(1000);
  WriteThroughUart({0x02, 0x03});  // the next transaction opens the device again
  EXPECT_EQ(ReadBytes(second.master, 2), (std::vector<uint8_t>{0x02, 0x03}));
  pc::SafePoint();
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  termios tio{};
  ASSERT_EQ(tcgetattr(second.master, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B19200) << "the line settings are applied again";
  ASSERT_EQ(write(second.master, "\x7f", 1), 1);
  EXPECT_EQ(ReceiveThroughUart(1), std::vector<uint8_t>{0x7F});
}

// Opens path in a child process without CAP_SYS_ADMIN (which lets root past TIOCEXCL); the
// child's errno, or 0 when the open succeeded.
int OpenErrorWithoutAdminCapability(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
      data[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
      syscall(SYS_capset, &header, data);
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SerialTtyTest, ThePortIsHeldExclusively) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  ASSERT_EQ(OpenErrorWithoutAdminCapability(pty.slave), 0) << "free before the program opens it";
  UsePorts(pty.slave, pty.slave);  // COM2 names the same device
  ProgramLinkSettings();
  EXPECT_EQ(OpenErrorWithoutAdminCapability(pty.slave), EBUSY);

  pc::CpuRegisters r;
  r.ax = 0xE3;
  r.dx = 1;
  pc::SoftwareInterrupt(0x14, r);
  pc::SafePoint();
  EXPECT_EQ(pc::SerialPortProblem(1), "COM2: cannot open " + pty.slave +
                                          ": Device or resource busy; another program holds "
                                          "the port");
  StartHeadless({});  // the machine stops: the port is given back
  EXPECT_EQ(OpenErrorWithoutAdminCapability(pty.slave), 0);
}

TEST_F(SerialTtyTest, ABackedUpLineKeepsTheTransmitterBusyAndLosesNothing) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  UsePorts(pty.slave);
  ProgramLinkSettings();
  // Nobody reads the other end: the pty fills, then the backend's own queue.
  const size_t written =
      WriteUntilTheTransmitterIsBusy([](size_t i) { return static_cast<uint8_t>(i % 251); });
  ASSERT_LT(written, kMaxWritten) << "the transmitter never became busy";
  EXPECT_FALSE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY);

  std::vector<uint8_t> got;
  ASSERT_TRUE(ServeUntil([&] {
    uint8_t buf[8192];
    const ssize_t n = read(pty.master, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
    return got.size() >= written;
  }));
  EXPECT_TRUE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY);
  ASSERT_EQ(got.size(), written);
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], i % 251) << "at " << i;
  }
}

}  // namespace

TEST_F(SerialTtyTest, AFrameWrittenByteByByteLeavesInOneWriteWhenTheProgramWaits) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  UsePorts(pty.slave);
  ProgramLinkSettings();
  const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36, 0xC4, 0x19};
  for (uint8_t b : request) {
    pc::SafePoint();  // the driver's status read before each byte
    pc::OutPort(kCom1 + pc::UART_DATA, b);
  }
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0) << "nothing is sent before the program waits";
  pc::Delay(1);
  EXPECT_EQ(ReadBytes(pty.master, request.size()), request);
}

namespace {

TEST_F(SerialTtyTest, TheDeviceGetsBackItsOwnSettingsWhenTheProgramLetsGo) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.master, &before), 0);
  before.c_lflag |= ICANON | ECHO;  // a pty keeps 8 data bits and no parity whatever it is told
  before.c_iflag |= ICRNL | IXON;
  ASSERT_EQ(cfsetospeed(&before, B2400), 0);
  ASSERT_EQ(cfsetispeed(&before, B2400), 0);
  ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &before), 0);  // the master sets its slave's

  UsePorts(pty.slave);
  ProgramLinkSettings();
  termios during{};
  ASSERT_EQ(tcgetattr(pty.master, &during), 0);
  ASSERT_EQ(cfgetospeed(&during), B19200) << "the program's line while it runs";

  StartHeadless({});  // the machine stops: the port is closed
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(after.c_iflag & (ICRNL | IXON), static_cast<tcflag_t>(ICRNL | IXON));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(SerialTtyTest, ALineThatCannotBeSetUpIsThePortsTrouble) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  UsePorts(pty.slave);
  ProgramLinkSettings();
  ASSERT_EQ(pc::SerialPortProblem(0), "");
  CloseMaster(pty);                         // the termios calls on the slave fail from now on
  pc::OutPort(kCom1 + pc::UART_LCR, 0x02);  // 7 data bits: the line is set up again
  pc::SafePoint();
  EXPECT_EQ(pc::SerialPortProblem(0),
            "COM1: cannot set up " + pty.slave + ": tcgetattr failed: Input/output error");
}

TEST_F(SerialTtyTest, OutputBeyondWhatTheBackendHoldsIsReportedNotDroppedInSilence) {
  Pty pty = NewPty();
  ASSERT_GE(pty.master, 0);
  UsePorts(pty.slave);
  ProgramLinkSettings();
  const size_t written = WriteUntilTheTransmitterIsBusy([](size_t) -> uint8_t { return 0x55; });
  ASSERT_LT(written, kMaxWritten) << "the transmitter never became busy";
  // A writer that does not look at the transmitter's status: what does not fit is reported.
  for (int i = 0; i < 3 * 4096; ++i) pc::OutPort(kCom1 + pc::UART_DATA, 0x55);
  pc::SafePoint();
  const std::string problem = pc::SerialPortProblem(0);
  EXPECT_EQ(problem.rfind("COM1: " + pty.slave + " took no more output: ", 0), 0u) << problem;
  EXPECT_NE(problem.find(" bytes were not sent"), std::string::npos) << problem;

  // The line carries bytes again: the report goes.
  ASSERT_TRUE(ServeUntil([&] {
    uint8_t buf[8192];
    return read(pty.master, buf, sizeof buf) <= 0 &&
           (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY);
  }));
  ASSERT_EQ(write(pty.master, "\x01", 1), 1);
  EXPECT_EQ(ReceiveThroughUart(1), std::vector<uint8_t>{0x01});
  pc::SafePoint();
  EXPECT_EQ(pc::SerialPortProblem(0), "");
}

}  // namespace
