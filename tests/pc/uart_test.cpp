#include "pc/host/uart.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hooks/serial_scripted.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/serial_host.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

std::vector<uint8_t> gReceived;
int gHandlerCalls = 0;

// A handler as a driver writes one: takes one byte from RBR and acknowledges at the 8259.
void ReceiveHandler() {
  ++gHandlerCalls;
  gReceived.push_back(pc::InPort(kCom1 + pc::UART_DATA));
  pc::OutPort(0x20, 0x20);
}

class UartTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    gReceived.clear();
    gHandlerCalls = 0;
    peer = pc::AttachScriptedSerialPeer(0);
    ASSERT_NE(peer, nullptr);
  }

  // The handler in vector 0x0C, IRQ 4 unmasked, the UART's interrupt enabled as given.
  static void EnableReceiveInterrupt(uint8_t ier, uint8_t mcr) {
    pc::SetVector(0x0C, pc::HandlerAddress(ReceiveHandler));
    pc::OutPort(0x21, pc::InPort(0x21) & ~0x10);
    pc::OutPort(kCom1 + pc::UART_IER, ier);
    pc::OutPort(kCom1 + pc::UART_MCR, mcr);
  }

  static void SetDivisor(uint16_t divisor, uint8_t lineControl) {
    pc::OutPort(kCom1 + pc::UART_LCR, pc::LCR_DLAB);
    pc::OutPort(kCom1 + pc::UART_DATA, static_cast<uint8_t>(divisor));
    pc::OutPort(kCom1 + pc::UART_IER, static_cast<uint8_t>(divisor >> 8));
    pc::OutPort(kCom1 + pc::UART_LCR, lineControl);
  }

  pc::ScriptedSerialPeer* peer = nullptr;
};

TEST_F(UartTest, OneSafePointDrainsABurstThroughTheHandlerInOrder) {
  EnableReceiveInterrupt(pc::IER_RECEIVE, pc::MCR_DTR | pc::MCR_RTS | pc::MCR_OUT2);
  std::vector<uint8_t> burst;
  for (int i = 0; i < 1507; ++i) burst.push_back(static_cast<uint8_t>(i * 7));
  peer->ArriveAt(pc::NowMs(), burst);
  pc::SafePoint();
  EXPECT_EQ(gReceived, burst);
  EXPECT_EQ(gHandlerCalls, 1507);
  EXPECT_FALSE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY);
}

TEST_F(UartTest, BytesWaitBehindRbrUntilTheInterruptIsConnected) {
  struct Case {
    const char* name;
    uint8_t ier, mcr;
  };
  for (const Case& c : {Case{"IER receive off", 0, pc::MCR_OUT2},
                        Case{"OUT2 off", pc::IER_RECEIVE, pc::MCR_DTR | pc::MCR_RTS}}) {
    SCOPED_TRACE(c.name);
    gReceived.clear();
    EnableReceiveInterrupt(c.ier, c.mcr);
    peer->ArriveAt(pc::NowMs(), {1, 2, 3});
    pc::SafePoint();
    pc::SafePoint();
    EXPECT_TRUE(gReceived.empty());
    EXPECT_TRUE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY);
    // Connecting the interrupt with a byte waiting raises the line at once; nothing was lost.
    pc::OutPort(kCom1 + pc::UART_IER, pc::IER_RECEIVE);
    pc::OutPort(kCom1 + pc::UART_MCR, pc::MCR_OUT2);
    pc::SafePoint();
    EXPECT_EQ(gReceived, (std::vector<uint8_t>{1, 2, 3}));
    pc::OutPort(kCom1 + pc::UART_IER, 0);
    pc::OutPort(kCom1 + pc::UART_MCR, 0);
  }
}

TEST_F(UartTest, PolledReceptionReadsRbrWhileLsrShowsDataReady) {
  peer->ArriveAt(pc::NowMs() + 5, {0x41, 0x42});
  std::vector<uint8_t> got;
  const uint64_t start = pc::NowMs();
  while (got.size() < 2 && pc::NowMs() - start < 100) {
    // Each status read is a safe point: the clock moves on and arrivals are taken.
    if (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
      got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
    }
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{0x41, 0x42}));
  EXPECT_GE(pc::NowMs() - start, 5u);
}

TEST_F(UartTest, StatusReadIsNoSafePointWithInterruptsOff) {
  const uint64_t start = pc::NowMs();
  pc::DisableInterrupts();
  pc::InPort(kCom1 + pc::UART_LSR);
  EXPECT_EQ(pc::NowMs(), start);
  pc::EnableInterrupts();
  pc::InPort(kCom1 + pc::UART_LSR);
  EXPECT_EQ(pc::NowMs(), start + 1);
}

TEST_F(UartTest, InterruptIdentification) {
  pc::OutPort(kCom1 + pc::UART_IER, 0);
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IIR), 0x01);
  pc::OutPort(kCom1 + pc::UART_IER, pc::IER_TRANSMIT);
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IIR), 0x02);
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IIR), 0x01) << "reading IIR acknowledges THR empty";
  pc::OutPort(kCom1 + pc::UART_IER, pc::IER_TRANSMIT | pc::IER_RECEIVE);
  peer->ArriveAt(pc::NowMs(), {9});
  pc::SafePoint();
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IIR), 0x04) << "received data outranks THR empty";
  pc::InPort(kCom1 + pc::UART_DATA);
  pc::OutPort(kCom1 + pc::UART_DATA, 'x');
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IIR), 0x02);
}

TEST_F(UartTest, TransmittedBytesReachThePeerAtOnce) {
  pc::Delay(10);
  pc::OutPort(kCom1 + pc::UART_DATA, 0x01);
  pc::OutPort(kCom1 + pc::UART_DATA, 0x03);
  ASSERT_EQ(peer->SentLog().size(), 2u);
  EXPECT_EQ(peer->SentBytes(), (std::vector<uint8_t>{0x01, 0x03}));
  EXPECT_EQ(peer->SentLog()[0].atMs, pc::NowMs());
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_LSR) & 0x60, 0x60);
}

TEST_F(UartTest, DivisorLatchAndLineControlGiveTheLineSettings) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    uint32_t baud;
    int dataBits;
    char parity;
    int stopBits;
  };
  const Case cases[] = {
      {6, 0x03, 19200, 8, 'N', 1}, {12, 0x03, 9600, 8, 'N', 1}, {1, 0x1F, 115200, 8, 'E', 2},
      {96, 0x0A, 1200, 7, 'O', 1}, {384, 0x00, 300, 5, 'N', 1}, {1047, 0x2B, 110, 8, 'M', 1},
      {3, 0x3B, 38400, 8, 'S', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " lcr " << int{c.lcr});
    SetDivisor(c.divisor, c.lcr);
    ASSERT_FALSE(peer->Configurations().empty());
    const pc::LineSettings& s = peer->Configurations().back();
    EXPECT_EQ(s.baud, c.baud);
    EXPECT_EQ(s.dataBits, c.dataBits);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.stopBits, c.stopBits);
    pc::OutPort(kCom1 + pc::UART_LCR, c.lcr | pc::LCR_DLAB);
    EXPECT_EQ(pc::InPort(kCom1 + pc::UART_DATA), c.divisor & 0xFF);
    EXPECT_EQ(pc::InPort(kCom1 + pc::UART_IER), c.divisor >> 8);
    pc::OutPort(kCom1 + pc::UART_LCR, c.lcr);
  }
  // The same settings again do not reconfigure the line.
  const size_t before = peer->Configurations().size();
  SetDivisor(3, 0x3B);
  EXPECT_EQ(peer->Configurations().size(), before);
}

TEST_F(UartTest, BiosInitialisationProgramsTheLine) {
  struct Case {
    uint8_t init;
    uint32_t baud;
    int dataBits;
    char parity;
    int stopBits;
  };
  const Case cases[] = {{0xE3, 9600, 8, 'N', 1},
                        {0x03, 110, 8, 'N', 1},
                        {0x9A, 1200, 7, 'E', 1},
                        {0x4E, 300, 7, 'O', 2},
                        {0xB3, 2400, 8, 'N', 1}};  // parity 10 is none
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "init byte " << int{c.init});
    pc::CpuRegisters r;
    r.ax = c.init;
    r.dx = 0;
    pc::SoftwareInterrupt(0x14, r);
    EXPECT_EQ(r.ah(), 0x60);  // transmitter empty, nothing received
    EXPECT_EQ(r.al(), pc::MODEM_CTS | pc::MODEM_DSR | pc::MODEM_DCD);
    const pc::LineSettings& s = peer->Configurations().back();
    EXPECT_EQ(s.baud, c.baud);
    EXPECT_EQ(s.dataBits, c.dataBits);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.stopBits, c.stopBits);
  }
  pc::CpuRegisters none;
  none.ax = 0xE3;
  none.dx = 2;  // COM3: no UART
  pc::SoftwareInterrupt(0x14, none);
  EXPECT_EQ(none.ax, 0x8000);
}

TEST_F(UartTest, ModemControlAndModemStatus) {
  pc::OutPort(kCom1 + pc::UART_MCR, pc::MCR_DTR | pc::MCR_OUT2);
  EXPECT_TRUE(peer->Dtr());
  EXPECT_FALSE(peer->Rts());
  pc::OutPort(kCom1 + pc::UART_MCR, 0x0B);
  EXPECT_TRUE(peer->Rts());
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_MCR), 0x0B);

  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_MSR), 0xB0);
  peer->SetModemLines(pc::MODEM_DSR | pc::MODEM_RI);  // CTS and DCD drop, RI rises
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_MSR), pc::MODEM_DSR | pc::MODEM_RI | 0x01 | 0x08);
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_MSR), pc::MODEM_DSR | pc::MODEM_RI);
  peer->SetModemLines(pc::MODEM_DSR);  // RI's trailing edge
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_MSR), pc::MODEM_DSR | 0x04);
}

TEST_F(UartTest, ANewBackendTakesOverTheProgrammedLine) {
  SetDivisor(6, 0x03);
  pc::OutPort(kCom1 + pc::UART_MCR, 0x0B);
  pc::ScriptedSerialPeer* next = pc::AttachScriptedSerialPeer(0);
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->Configurations().size(), 1u);
  EXPECT_EQ(next->Configurations()[0].baud, 19200u);
  EXPECT_TRUE(next->Dtr() && next->Rts());
  EXPECT_TRUE(pc::AttachScriptedSerialPeer(1)->Configurations().empty()) << "COM2 unprogrammed";
}

TEST_F(UartTest, ScratchRegisterKeepsItsValue) {
  pc::OutPort(kCom1 + pc::UART_SCRATCH, 0x5A);
  EXPECT_EQ(pc::InPort(kCom1 + pc::UART_SCRATCH), 0x5A);
  EXPECT_EQ(pc::InPort(0x2F8 + pc::UART_SCRATCH), 0x00) << "COM2 is a UART of its own";
}

// Any backend, not only those on a host device, may hold its output back, fail to open and say
// why: the UART asks every one the same way.
class TroubledBackend final : public pc::SerialBackend {
 public:
  void Write(const uint8_t*, size_t, uint64_t) override {}
  size_t Read(uint8_t*, size_t, uint64_t) override { return 0; }
  bool CanWrite() const override { return canWrite; }
  bool OpenNow(uint64_t) override {
    ++opens;
    return false;
  }
  std::string Problem() const override { return problem; }

  std::string problem = "the line is down";
  bool canWrite = false;
  int opens = 0;
};

TEST_F(UartTest, EveryBackendIsAskedThroughOneInterface) {
  auto owned = std::make_unique<TroubledBackend>();
  TroubledBackend* backend = owned.get();
  ASSERT_TRUE(pc::ConnectSerialBackend(0, std::move(owned)));
  EXPECT_FALSE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY) << "held back";
  backend->canWrite = true;
  EXPECT_TRUE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_THR_EMPTY);
  EXPECT_FALSE(pc::SerialPortConnected(0));
  EXPECT_EQ(backend->opens, 1);
  EXPECT_EQ(pc::SerialPortProblem(0), "COM1: the line is down");
}

// A port's problem goes to the hook its machine was started with, once per change, with the
// port; the device itself writes nothing anywhere.
class UartProblemReportTest : public HeadlessTest {};

TEST_F(UartProblemReportTest, EachChangeGoesToTheHookAndNothingToStderr) {
  for (const bool hooked : {true, false}) {
    SCOPED_TRACE(hooked);
    std::vector<std::pair<int, std::string>> told;
    pc::MachineOptions options;
    if (hooked) {
      options.portProblemHook = [&told](int port, const std::string& problem) {
        told.emplace_back(port, problem);
      };
    }
    StartHeadless(options);
    auto owned = std::make_unique<TroubledBackend>();
    TroubledBackend* backend = owned.get();
    ASSERT_TRUE(pc::ConnectSerialBackend(1, std::move(owned)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pc::SerialPortConnected(1));
    EXPECT_FALSE(pc::SerialPortConnected(1));
    EXPECT_TRUE(pc::SerialPortConnected(0)) << "nothing connected: no problem";
    backend->problem.clear();
    pc::SerialPortConnected(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pc::SerialPortProblem(1), "");
    const std::vector<std::pair<int, std::string>> expected{{1, "COM2: the line is down"}, {1, ""}};
    const std::vector<std::pair<int, std::string>> none;
    EXPECT_EQ(told, hooked ? expected : none);
    pc::StopMachine();
  }
}

TEST_F(UartTest, AFloodBeyondTheHostQueueIsAnOverrunNotUnboundedMemory) {
  peer->ArriveAt(pc::NowMs(), std::vector<uint8_t>(70000, 0x55));
  for (int i = 0; i < 20; ++i) pc::SafePoint();
  const uint8_t lsr = pc::InPort(kCom1 + pc::UART_LSR);
  EXPECT_TRUE(lsr & pc::LSR_OVERRUN);
  EXPECT_FALSE(pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_OVERRUN) << "reading LSR clears it";
  int bytes = 0;
  while (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
    pc::InPort(kCom1 + pc::UART_DATA);
    ++bytes;
  }
  EXPECT_EQ(bytes, 65537);  // the queue and RBR
}

// The machine's options choose each port's backend when the machine starts.
class SerialEnvironmentTest : public HeadlessTest {
 protected:
  void TearDown() override {
    pc::SetSimBackendFactory(nullptr);
    HeadlessTest::TearDown();
  }
  static void Restart(std::optional<std::string> com1, std::optional<std::string> com2 = {}) {
    pc::MachineOptions options;
    options.com1 = std::move(com1);
    options.com2 = std::move(com2);
    StartHeadless(options);
  }
  static void InitCom1() {
    pc::CpuRegisters r;
    r.ax = 0xE3;
    pc::SoftwareInterrupt(0x14, r);
  }
};

pc::ScriptedSerialPeer* gSimPeer = nullptr;
std::unique_ptr<pc::SerialBackend> MakeTestSim() {
  auto peer = std::make_unique<pc::ScriptedSerialPeer>();
  gSimPeer = peer.get();
  return peer;
}

TEST_F(SerialEnvironmentTest, SimUsesTheInstalledFactory) {
  gSimPeer = nullptr;
  pc::SetSimBackendFactory(MakeTestSim);
  Restart("sim");
  ASSERT_NE(gSimPeer, nullptr);
  pc::OutPort(kCom1, 0x42);
  EXPECT_EQ(gSimPeer->SentBytes(), std::vector<uint8_t>{0x42});
}

TEST_F(SerialEnvironmentTest, NothingConnectedTakesBytesAndGivesNone) {
  for (const char* portName : {"none", "", "sim"}) {  // sim without a simulator is nothing, too
    SCOPED_TRACE(portName);
    Restart(portName);
    InitCom1();
    pc::OutPort(kCom1, 0x42);
    pc::Delay(20);
    EXPECT_EQ(pc::InPort(kCom1 + pc::UART_LSR), 0x60);
    EXPECT_EQ(pc::SerialPortProblem(0), "");
  }
}

TEST_F(SerialEnvironmentTest, AMissingDeviceIsReportedWithThePortThePathAndTheReason) {
  Restart(std::nullopt, "/nonexistent/ttyUSB7");
  EXPECT_EQ(pc::SerialPortProblem(1), "") << "the device is opened when the port is programmed";
  pc::CpuRegisters r;
  r.ax = 0xE3;
  r.dx = 1;
  pc::SoftwareInterrupt(0x14, r);
  pc::SafePoint();
  EXPECT_EQ(pc::SerialPortProblem(1),
            "COM2: cannot open /nonexistent/ttyUSB7: No such file or directory; no serial adapter "
            "found; is it plugged in?");
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  // The transmitter still empties: a transaction on it simply times out.
  pc::OutPort(0x2F8, 0x01);
  EXPECT_TRUE(pc::InPort(0x2F8 + pc::UART_LSR) & pc::LSR_THR_EMPTY);
}

TEST(SerialOpenProblemText, NamesTheRemedyForTheUsualCauses) {
  struct Case {
    const char* path;
    int error;
    std::optional<pc::DeviceAccess> access;
    const char* expected;
  };
  const pc::DeviceAccess dialout{"root", "dialout", 0660, false};
  const pc::DeviceAccess uucp{"root", "uucp", 0660, false};
  const pc::DeviceAccess alreadyIn{"root", "dialout", 0660, true};
  const pc::DeviceAccess groupMayNot{"root", "dialout", 0600, false};
  const pc::DeviceAccess tty{"root", "tty", 0620, false};
  const Case cases[] = {
      {"/dev/ttyUSB0", EACCES, dialout,
       "cannot open /dev/ttyUSB0: Permission denied; the user must be in the dialout group "
       "(sudo usermod -aG dialout $USER, then log in again)"},
      {"/dev/ttyUSB0", EACCES, uucp,
       "cannot open /dev/ttyUSB0: Permission denied; the user must be in the uucp group "
       "(sudo usermod -aG uucp $USER, then log in again)"},
      // The hint only where joining the group lets the user in.
      {"/dev/ttyUSB0", EACCES, alreadyIn,
       "cannot open /dev/ttyUSB0: Permission denied; it belongs to root:dialout with mode 0660"},
      {"/dev/ttyUSB0", EACCES, groupMayNot,
       "cannot open /dev/ttyUSB0: Permission denied; it belongs to root:dialout with mode 0600"},
      {"/dev/ttyS0", EACCES, tty,
       "cannot open /dev/ttyS0: Permission denied; it belongs to root:tty with mode 0620"},
      {"/dev/ttyUSB0", EBUSY, std::nullopt,
       "cannot open /dev/ttyUSB0: Device or resource busy; another program holds the port"},
      {"/dev/ttyUSB0", EIO, std::nullopt, "cannot open /dev/ttyUSB0: Input/output error"},
      {"/dev/ttyUSB9", ENOENT, std::nullopt,
       "cannot open /dev/ttyUSB9: No such file or directory; is the adapter plugged in?"},
      // A misspelt port name is not taken for a device in the working directory.
      {"SIM", ENOENT, std::nullopt,
       "SIM is neither a device nor a port name (sim, tcp:HOST:PORT, rfc2217:HOST:PORT, "
       "none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::SerialOpenProblemText(c.path, c.error, c.access ? &*c.access : nullptr),
              c.expected);
  }
}

TEST(SerialOpenProblemText, PermissionDeniedSaysWhoOwnsTheDevice) {
  char path[] = "/tmp/kvt-access-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chmod(path, 0600), 0);
  const passwd* user = getpwuid(geteuid());
  const group* grp = getgrgid(getegid());
  ASSERT_TRUE(user && grp);
  ASSERT_NE(std::string(grp->gr_name), "dialout");
  EXPECT_EQ(pc::SerialOpenProblemText(path, EACCES),
            std::string("cannot open ") + path + ": Permission denied; it belongs to " +
                user->pw_name + ":" + grp->gr_name + " with mode 0600");
  unlink(path);
}

}  // namespace
