// Low latency: the tty backend asks the driver for ASYNC_LOW_LATENCY when it opens a device and
// gives the old flags back when it closes it; a driver that refuses (a pty) is fine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/host/serial_info.h"
#include "pc/host/services.h"
#include "pc/host/uart.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

// The driver as the test plays it: its flags, whether it takes a change, and the calls made.
struct Driver {
  int flags = 0;
  bool refusesChange = false;
  std::vector<std::string> calls;  // "get", "set FLAGS"
};
Driver gDriver;

int DriverGet(int, serial_struct* info) {
  gDriver.calls.push_back("get");
  *info = serial_struct{};
  info->type = PORT_16550A;
  info->flags = gDriver.flags;
  return 0;
}
int DriverSet(int, const serial_struct* info) {
  gDriver.calls.push_back("set " + std::to_string(info->flags));
  if (gDriver.refusesChange) {
    errno = EPERM;
    return -1;
  }
  gDriver.flags = info->flags;
  return 0;
}
const pc::SerialInfoCalls kDriverCalls{DriverGet, DriverSet};

class LowLatencyTest : public HeadlessTest {
 protected:
  pc::MachineOptions Options() const override { return {.com1 = ptsname(master_)}; }
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    gDriver = Driver{};
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    pc::SetSerialInfoCalls(nullptr);
    close(master_);
  }
  // 9600 baud 8N1 through the BIOS: the device is opened.
  static void ProgramCom1() {
    pc::CpuRegisters r;
    r.ax = 0xE3;
    pc::SoftwareInterrupt(0x14, r);
  }
  // A byte each way between the UART and the pty's other end.
  void ExpectBytesBothWays() const {
    pc::OutPort(kCom1, 0x5A);
    pc::Delay(1);  // the program waits: the byte leaves
    pollfd p{master_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    uint8_t byte = 0;
    ASSERT_EQ(read(master_, &byte, 1), 1);
    EXPECT_EQ(byte, 0x5A);
    const uint8_t back = 0xA5;
    ASSERT_EQ(write(master_, &back, 1), 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) &&
           std::chrono::steady_clock::now() < end) {
    }
    EXPECT_EQ(pc::InPort(kCom1), 0xA5);
  }

  int master_ = -1;
};

TEST_F(LowLatencyTest, APtyRefusesAndStillWorks) {
  ProgramCom1();
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  ExpectBytesBothWays();
  EXPECT_EQ(pc::SerialPortProblem(0), "");
}

TEST_F(LowLatencyTest, SetAtOpenAndTheOldFlagsBackAtClose) {
  const int low = static_cast<int>(ASYNC_LOW_LATENCY);
  const int others = static_cast<int>(ASYNC_SKIP_TEST | ASYNC_SPD_HI);
  struct Case {
    const char* name;
    int flags;
    bool refuses;
    std::vector<std::string> atOpen, atClose;
    int after;
  };
  const Case cases[] = {
      {"set and given back",
       others,
       false,
       {"get", "set " + std::to_string(others | low)},
       {"get", "set " + std::to_string(others)},
       others},
      {"already low latency", others | low, false, {"get"}, {}, others | low},
      {"a driver that refuses",
       others,
       true,
       {"get", "set " + std::to_string(others | low)},
       {},
       others},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartHeadless(Options());
    pc::SetSerialInfoCalls(&kDriverCalls);
    gDriver = Driver{c.flags, c.refuses, {}};
    ProgramCom1();
    EXPECT_EQ(pc::SerialPortProblem(0), "");
    std::vector<std::string> atOpen = gDriver.calls;
    EXPECT_EQ(atOpen, c.atOpen);
    ExpectBytesBothWays();
    gDriver.calls.clear();
    pc::StopMachine();  // the device is closed
    EXPECT_EQ(gDriver.calls, c.atClose);
    EXPECT_EQ(gDriver.flags, c.after);
  }
}

}  // namespace
