#include "sim/sim_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "model/enumerations.h"
#include "pc/clock.h"
#include "pc/host/uart.h"
#include "pc/ports.h"
#include "sim/monitor.h"
#include "sim_test_support.h"
#include "support/test_machine.h"

namespace {

using simtest::Bytes;

constexpr uint16_t kCom1 = 0x3F8;
const pc::DateTime kStart{2003, 11, 28, 9, 5, 7, 0, 5};

// The virtual PC's date and time as a stamp text.
std::string MachineStampText() {
  const pc::DateTime t = pc::Now();
  return DigitStampText(MakeDigitStamp({t.year, t.month, t.day, t.hour, t.minute, t.second}));
}

class SimBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KVT_SIM_OPTIONS");
    pc::UseVirtualClock(kStart);
  }
  void TearDown() override { unsetenv("KVT_SIM_OPTIONS"); }
};

TEST_F(SimBackendTest, AnswersAtTheWireTimeOfTheClockPassedIn) {
  pc::AdvanceVirtualClock(1000);
  auto backend = sim::MakeSimBackend();
  ASSERT_TRUE(backend) << sim::SimBackendError();
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  backend->Write(request.data(), request.size(), 1000);
  EXPECT_EQ(backend->MsUntilDue(1000), 3);
  uint8_t buffer[64];
  EXPECT_EQ(backend->Read(buffer, sizeof buffer, 1002), 0u);
  EXPECT_EQ(backend->Read(buffer, sizeof buffer, 1005), 5u);
  EXPECT_EQ(backend->Read(buffer + 5, sizeof buffer - 5, 1010), 10u);
  EXPECT_TRUE(simtest::CrcRight(Bytes(buffer, buffer + 15)));
  EXPECT_EQ(backend->MsUntilDue(1010), -1);
}

TEST_F(SimBackendTest, ItsClockFollowsTheMachinesDateAndTime) {
  auto backend = sim::MakeSimBackend();
  ASSERT_TRUE(backend);
  sim::Monitor* monitor = sim::LastSimMonitor();
  ASSERT_NE(monitor, nullptr);
  pc::AdvanceVirtualClock(61000);
  EXPECT_EQ(DigitStampText(monitor->State().ClockStamp(pc::NowMs())), "11/28/2003 09:06:08");
  pc::SetVirtualDateTime({2012, 2, 29, 23, 59, 59, 0, 3});
  EXPECT_EQ(DigitStampText(monitor->State().ClockStamp(pc::NowMs())), MachineStampText());
  EXPECT_EQ(MachineStampText(), "02/29/2012 23:59:59");
}

TEST_F(SimBackendTest, SwitchesComeFromTheEnvironment) {
  setenv("KVT_SIM_OPTIONS", " --silent  --seed 9 ", 1);
  auto backend = sim::MakeSimBackend();
  ASSERT_TRUE(backend) << sim::SimBackendError();
  sim::Monitor* monitor = sim::LastSimMonitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->Options().silent);
  EXPECT_EQ(monitor->Options().seed, 9u);
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  backend->Write(request.data(), request.size(), 0);
  uint8_t buffer[64];
  EXPECT_EQ(backend->Read(buffer, sizeof buffer, 5000), 0u);
  EXPECT_EQ(monitor->Slave().RequestsSeen(), 1u);
}

// The built-in monitor may be a bus too: each node answers its own address, the silent ones
// and the absent ones nothing.
TEST_F(SimBackendTest, TheBuiltInLineMayHoldSeveralNodes) {
  setenv("KVT_SIM_OPTIONS", "--nodes 2-4 --silent-nodes 3 --no-pacing", 1);
  auto backend = sim::MakeSimBackend();
  ASSERT_TRUE(backend) << sim::SimBackendError();
  ASSERT_NE(sim::LastSimMonitor(), nullptr);
  EXPECT_EQ(sim::LastSimMonitor()->Slave().Node(), 2);
  for (uint8_t node = 1; node <= 5; ++node) {
    SCOPED_TRACE(int(node));
    const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, node);
    backend->Write(request.data(), request.size(), 100u * node);
    uint8_t buffer[64];
    const size_t got = backend->Read(buffer, sizeof buffer, 100u * node + 50);
    EXPECT_EQ(got, node == 2 || node == 4 ? 15u : 0u);
    if (got > 0) {
      EXPECT_EQ(buffer[0], node);
    }
  }
}

TEST_F(SimBackendTest, UnusableSwitchesGiveNoBackendAndTellWhy) {
  const struct {
    const char* options;
    const char* reason;
  } cases[] = {{"--frobnicate", "--frobnicate"},
               {"--pty", "kvt-sim only"},
               {"--device /dev/ttyS0", "kvt-sim only"},
               {"--tcp 4001", "kvt-sim only"},
               {"--nodes 1-3 --silent-nodes 4", "--silent-nodes"},
               {"--node 300", "--node"},
               {"--load /nonexistent/x.cfg", "/nonexistent/x.cfg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    setenv("KVT_SIM_OPTIONS", c.options, 1);
    EXPECT_FALSE(sim::MakeSimBackend());
    EXPECT_NE(sim::SimBackendError().find(c.reason), std::string::npos) << sim::SimBackendError();
    EXPECT_EQ(sim::LastSimMonitor(), nullptr);
  }
  unsetenv("KVT_SIM_OPTIONS");
  EXPECT_TRUE(sim::MakeSimBackend());
  EXPECT_TRUE(sim::SimBackendError().empty());
}

// The program checks the switches before it takes the terminal: a setup file the monitor cannot
// start from is a mistake in the switches, told in one line like the others.
TEST_F(SimBackendTest, TheStartCheckRefusesASetupFileThatCannotBeRead) {
  char dir[] = "/tmp/kvt-sim-check-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string good = std::string(dir) + "/good.cfg";
  std::FILE* file = std::fopen(good.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const Bytes image(1870, 0);
  ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
  std::fclose(file);
  const struct {
    std::string load;
    const char* error;  // empty: accepted
  } cases[] = {
      {"/nonexistent/x.cfg",
       "KVT_SIM_OPTIONS: --load: /nonexistent/x.cfg: No such file or directory"},
      {dir, ": Is a directory"},
      {good, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load);
    setenv("KVT_SIM_OPTIONS", ("--silent --load " + c.load).c_str(), 1);
    sim::SimOptions options;
    std::string error;
    const bool accepted = sim::ReadSimBackendOptions(&options, &error);
    EXPECT_EQ(accepted, std::string(c.error).empty());
    if (!accepted) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.rfind("KVT_SIM_OPTIONS: --load: ", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
  }
  std::remove(good.c_str());
  rmdir(dir);
}

TEST_F(SimBackendTest, LastMonitorLivesAsLongAsItsBackend) {
  auto first = sim::MakeSimBackend();
  sim::Monitor* firstMonitor = sim::LastSimMonitor();
  auto second = sim::MakeSimBackend();
  EXPECT_NE(sim::LastSimMonitor(), firstMonitor);
  first.reset();
  EXPECT_NE(sim::LastSimMonitor(), nullptr);  // the second one's
  second.reset();
  EXPECT_EQ(sim::LastSimMonitor(), nullptr);
}

// The monitor on COM1 of a headless machine, as the program sees it through the UART.
class SimOnCom1 : public HeadlessTest {
 protected:
  pc::MachineOptions Options() const override { return {.com1 = "sim"}; }
  void SetUp() override {
    pc::SetSimBackendFactory(sim::MakeSimBackend);
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    pc::SetSimBackendFactory(nullptr);
  }
  static void Send(const Bytes& bytes) {
    for (uint8_t b : bytes) pc::OutPort(kCom1 + pc::UART_DATA, b);
  }
  // Polls the line status as a driver without interrupts would, until count bytes came or
  // limitMs of the machine's time passed.
  static Bytes Receive(size_t count, uint64_t limitMs) {
    Bytes got;
    const uint64_t end = pc::NowMs() + limitMs;
    while (got.size() < count && pc::NowMs() < end) {
      if (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
        got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
      }
    }
    return got;
  }
};

TEST_F(SimOnCom1, AReadAndACommandThroughTheUart) {
  sim::Monitor* monitor = sim::LastSimMonitor();
  ASSERT_NE(monitor, nullptr);

  const uint64_t sent = pc::NowMs();
  Send(simtest::Read(BLOCK_MAP[OP_READ_SYSTEM_PARAMS]));
  const Bytes response = Receive(59, 1000);
  ASSERT_EQ(response.size(), 59u);
  EXPECT_TRUE(simtest::CrcRight(response));
  EXPECT_GE(pc::NowMs() - sent, 2u + 59 * 10 * 1000 / 19200);  // turnaround and wire time
  EXPECT_EQ(LoadText(response.data() + 3 + 9, TEXT_FIELD_SIZE),
            monitor->Memory().system.location());

  StatusBlock hold = monitor->Memory().status;
  hold.setMode(MODE_HOLDING);
  hold.setActiveZone(2);
  Send(simtest::WriteRequest(1, REGISTER_ZONE_HOLD, hold.bytes, STATUS_BLOCK_SIZE));
  EXPECT_EQ(Receive(8, 1000).size(), 8u);
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_HOLDING);
  EXPECT_EQ(monitor->Memory().status.activeZone(), 2);
  EXPECT_EQ(DigitStampText(monitor->State().ClockStamp(pc::NowMs())), MachineStampText());
}

}  // namespace
