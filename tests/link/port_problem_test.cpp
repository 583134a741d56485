// A port the host cannot give the program: its transactions time out at once, and the time-out
// notice comes with the reason on the bottom rows, which stays there until the next key or
// transfer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hooks/headless_script.h"
#include "hooks/serial_scripted.h"
#include "link/block_transfers.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "modbus/modbus_protocol.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"
#include "support/crc_frames.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

std::string Trimmed(std::string row) { return row.erase(row.find_last_not_of(' ') + 1); }

// The port's trouble on the bottom row, or on the two bottom rows (read as one text) when it is
// longer than one.
std::string TroubleText() {
  const std::string above = pc::headless::ScreenRow(LastRow - 1);
  const std::string last = Trimmed(pc::headless::ScreenRow(LastRow));
  return above.rfind("COM", 0) == 0 ? Trimmed(above) + " " + last : last;
}

class PortProblemTest : public HeadlessTest {
 protected:
  virtual const char* PortName() const { return "/nonexistent/ttyUSB9"; }
  pc::MachineOptions Options() const override { return {.com1 = PortName()}; }
  void SetUp() override {
    HeadlessTest::SetUp();
    InitVideo();
    SelectColorScheme(0);
    PutText("the bottom row", 7, 0, LastRow, 0);
    ASSERT_EQ(OpenLink(0), 0);
  }
  void TearDown() override {
    CloseLink();
    HeadlessTest::TearDown();
  }
};

TEST_F(PortProblemTest, TheTimeOutNoticeSaysWhyThePortIsSilent) {
  std::string bottom;
  std::string notice;
  // The idle task does not run during the notice's wait; a safe-point client looks instead.
  struct Look : pc::SafePointClient {
    std::string* bottom;
    std::string* notice;
    bool Service(uint64_t) override {
      const std::string row = pc::headless::ScreenRow(7);
      // Any look while the notice stands (it still shows while it shrinks away).
      const std::string last = TroubleText();
      if (row.find("TIME OUT ERROR") != std::string::npos &&
          last.find("/nonexistent") != std::string::npos) {
        *notice = row;
        *bottom = last;
      }
      return false;
    }
  } look;
  look.bottom = &bottom;
  look.notice = &notice;
  pc::AddSafePointClient(&look);
  const std::string rowAbove = Row(LastRow - 1);
  EXPECT_EQ(ReadStatus(), LINK_TIMEOUT);
  pc::RemoveSafePointClient(&look);
  EXPECT_NE(notice.find("TIME OUT ERROR"), std::string::npos);
  EXPECT_NE(bottom.find("cannot open /nonexistent/ttyUSB9: No such file or directory; no serial "
                        "adapter found; is it plugged in?"),
            std::string::npos)
      << bottom;
  // After the notice the reason stays as it was, whole on its two rows, until the next key.
  EXPECT_EQ(TroubleText(),
            "COM1: cannot open /nonexistent/ttyUSB9: No such file or directory; no serial "
            "adapter found; is it plugged in?");
  pc::headless::TypeText("x");
  pc::SafePoint();
  EXPECT_EQ(Row(LastRow).substr(0, 14), "the bottom row") << "given back at the key";
  EXPECT_EQ(Row(LastRow - 1), rowAbove);
}

// A device name as long as those under /dev/serial/by-path/: the reason takes the two bottom
// rows, broken between two words.
class LongPortNameTest : public PortProblemTest {
 protected:
  const char* PortName() const override {
    return "/nonexistent/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0";
  }
};

TEST_F(LongPortNameTest, TheTwoRowReasonBreaksBetweenWords) {
  std::string rows[2];
  struct Look : pc::SafePointClient {
    std::string* rows;
    bool Service(uint64_t) override {
      if (pc::headless::ScreenRow(7).find("TIME OUT ERROR") != std::string::npos &&
          pc::headless::ScreenRow(LastRow - 1).rfind("COM1:", 0) == 0) {
        rows[0] = pc::headless::ScreenRow(LastRow - 1);
        rows[1] = pc::headless::ScreenRow(LastRow);
      }
      return false;
    }
  } look;
  look.rows = rows;
  pc::AddSafePointClient(&look);
  EXPECT_EQ(ReadStatus(), LINK_TIMEOUT);
  pc::RemoveSafePointClient(&look);
  EXPECT_EQ(Trimmed(rows[0]),
            "COM1: cannot open /nonexistent/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0: No");
  EXPECT_EQ(Trimmed(rows[1]), "such file or directory; no serial adapter found; is it plugged in?");
}

// After the notice the reason stays until the next key or mouse button, or the next transfer,
// whole: what the program draws over it meanwhile goes under it and shows when it goes.
TEST_F(PortProblemTest, TheReasonStaysUntilTheNextKeyButtonOrTransfer) {
  const std::string reason =
      "COM1: cannot open /nonexistent/ttyUSB9: No such file or directory; no serial adapter "
      "found; is it plugged in?";
  const std::function<void()> ends[] = {
      [] { pc::headless::TypeText("x"); },
      [] { pc::headless::MoveMouse(12, 40, 1); },
      [] {
        // The monitor is back: the next transfer starts with the rows given back.
        pc::ScriptedSerialPeer* peer = pc::AttachScriptedSerialPeer(0);
        peer->ReplyAfter(8, {{5, test_frames::WithCrc({1, 3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}});
        EXPECT_EQ(ReadStatus(), LINK_OK);
      },
  };
  for (size_t i = 0; i < std::size(ends); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      StartHeadless(Options());  // the previous case's mouse and peer gone
      InitVideo();
      PutText("the bottom row", 7, 0, LastRow, 0);
      ASSERT_EQ(OpenLink(0), 0);
    }
    const std::string rowAbove = Row(LastRow - 1);
    EXPECT_EQ(ReadStatus(), LINK_TIMEOUT);
    pc::Delay(5000);  // time passes, nothing is typed
    EXPECT_EQ(TroubleText(), reason);
    PutText("MINE", 7, 0, LastRow, 70);  // the program draws over part of it
    pc::SafePoint();
    EXPECT_EQ(TroubleText(), reason) << "the reason stays on top";
    ends[i]();
    pc::SafePoint();
    EXPECT_EQ(Row(LastRow).substr(0, 14), "the bottom row");
    EXPECT_EQ(Trimmed(Row(LastRow).substr(14, 56)), "");
    EXPECT_EQ(Text(LastRow, 70, 4), "MINE");
    EXPECT_EQ(Row(LastRow - 1), rowAbove);
  }
}

// The port as the machine is given it, the machine started on it and the link opened.
class UnopenablePortTest : public HeadlessTest {
 protected:
  void TearDown() override {
    CloseLink();
    HeadlessTest::TearDown();
  }
  static void UsePort(const std::string& name) {
    StartHeadless({.com1 = name});
    InitVideo();
    SelectColorScheme(0);
    ASSERT_EQ(OpenLink(0), 0);
  }
  // The transaction's result and its length in milliseconds of the machine's clock.
  static std::pair<LinkResult, uint64_t> TimedRead() {
    std::vector<uint8_t> data(10, 0);
    const uint64_t start = pc::NowMs();
    const LinkResult result = Transact(KvtLink(), 1, MODBUS_READ_BLOCK, 17, data.data(), 10);
    return {result, pc::NowMs() - start};
  }
};

// A port that cannot be opened at all ends the transaction at once, with the reason at hand.
TEST_F(UnopenablePortTest, ItsTransactionTimesOutAtOnce) {
  char dir[] = "/tmp/kvt-port-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string locked = std::string(dir) + "/locked";
  std::fclose(std::fopen(locked.c_str(), "w"));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  int refused = 0;  // a loopback port nobody listens on
  {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    refused = ntohs(a.sin_port);
    close(fd);
  }
  const struct {
    std::string name;
    std::string problem;
  } cases[] = {
      {"/nonexistent/ttyUSB9", "No such file or directory"},
      {dir, "cannot use " + std::string(dir) + ": it is not a serial device"},
      {"/dev/null", "it is not a serial device"},
      {locked, locked},  // no permission (root may open it: no serial device then)
      {"tcp:127.0.0.1:" + std::to_string(refused), "Connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsePort(c.name);
    const auto [result, ms] = TimedRead();
    EXPECT_EQ(result, LINK_TIMEOUT);
    EXPECT_LT(ms, 1000u);
    EXPECT_NE(pc::SerialPortProblem(0).find(c.problem), std::string::npos)
        << pc::SerialPortProblem(0);
    CloseLink();
  }
  unlink(locked.c_str());
  rmdir(dir);
}

// A port that opens keeps the full time-outs: two attempts of 10 s of silence and the pause.
TEST_F(UnopenablePortTest, APortThatOpensKeepsTheFullTimeOuts) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  UsePort(ptsname(master));
  const auto [result, ms] = TimedRead();
  EXPECT_EQ(result, LINK_TIMEOUT);
  EXPECT_GE(ms, 2u * LINK_IDLE_LIMIT_MS + LINK_RETRY_PAUSE_MS);
  EXPECT_EQ(pc::SerialPortProblem(0), "");
  CloseLink();
  close(master);
}

}  // namespace
