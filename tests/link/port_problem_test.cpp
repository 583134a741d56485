// A port the host cannot give the program: the time-out notice comes with the reason on the
// bottom rows, which are given back when the notice closes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "link/block_transfers.h"
#include "link/link_result.h"
#include "pc/headless.h"
#include "pc/safe_point.h"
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
  void SetUp() override {
    setenv("KVT_COM1", PortName(), 1);
    HeadlessTest::SetUp();
    InitVideo();
    SelectColorScheme(0);
    PutText("the bottom row", 7, 0, LastRow, 0);
    ASSERT_EQ(OpenLink(0), 0);
  }
  void TearDown() override {
    CloseLink();
    unsetenv("KVT_COM1");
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
  EXPECT_NE(bottom.find("cannot open /nonexistent/ttyUSB9: No such file or directory; is the "
                        "adapter plugged in?"),
            std::string::npos)
      << bottom;
  EXPECT_EQ(Row(LastRow).substr(0, 14), "the bottom row") << "given back afterwards";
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
  EXPECT_EQ(Trimmed(rows[1]), "such file or directory; is the adapter plugged in?");
}

}  // namespace
