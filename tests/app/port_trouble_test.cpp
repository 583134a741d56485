// The port's trouble as it is laid out on the bottom rows, and what it gives back when it goes.
#include "app/port_trouble.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/host/headless.h"
#include "pc/safe_point.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

bool StartsWithClosingMark(const std::string& row) {
  return !row.empty() && std::string(":;,.!?)]}").find(row[0]) != std::string::npos;
}

TEST(PortTrouble, OneRuleWrapsBetweenWordsOverAtMostTwoRows) {
  const struct {
    std::string text;
    std::string first, second;
  } cases[] = {
      {"COM1: the connection to 192.0.2.10:4001 was lost (Connection reset by peer)",
       "COM1: the connection to 192.0.2.10:4001 was lost (Connection reset by peer)", ""},
      // Longer than a row: the rest on the second, nothing cut.
      {"COM1: cannot open /dev/ttyUSB9: No such file or directory; is the adapter plugged in?",
       "COM1: cannot open /dev/ttyUSB9: No such file or directory; is the adapter", "plugged in?"},
      {"COM1: the connection to 192.0.2.10:4001 was closed by the gateway; the server closed the "
       "connection",
       "COM1: the connection to 192.0.2.10:4001 was closed by the gateway; the server",
       "closed the connection"},
      // A device name that leaves no room on the first row for its colon: the middle of the
      // name goes, so that the reason starts the second row.
      {"COM1: cannot open " + kById + ": No such file or directory; is the adapter plugged in?",
       "COM1: cannot open /dev/serial/by-id/usb-FTDI_FT2...USB_UART_A50285BI-if00-port0:",
       "No such file or directory; is the adapter plugged in?"},
      {"COM1: /dev/ttyS0 is not a serial port here; found " + kById + " (ttyUSB0)",
       "COM1: /dev/ttyS0 is not a serial port here; found", kById + " (ttyUSB0)"},
      // Too long for two rows: a shortened device name lets every part stay.
      {"COM1: /dev/ttyS0 is not a serial port here; found " + kById +
           " (ttyUSB0); unplug and plug it in again",
       "COM1: /dev/ttyS0 is not a serial port here; found",
       "/dev/serial/by-id/u...A50285BI-if00-port0 (ttyUSB0); unplug and plug it in again"},
      {"COM1: " + std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z'),
       "COM1: " + std::string(30, 'x') + " " + std::string(30, 'y'), std::string(30, 'z')},
      {"COM2: short", "COM2: short", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PortTroubleRows rows = SplitPortTrouble(c.text, 80);
    EXPECT_EQ(rows.first, c.first);
    EXPECT_EQ(rows.second, c.second);
  }
}

// Whatever the text, no row is wider than the screen or starts with a closing mark, and a text
// that fits two rows keeps every word.
TEST(PortTrouble, NoRowStartsWithPunctuation) {
  const std::string path80 = "/dev/serial/by-id/" + std::string(62, 'p');  // 80 characters
  const std::string texts[] = {
      "COM1: cannot open " + path80 + ": No such file or directory",
      "COM1: cannot open " + path80 + "; is the adapter plugged in?",
      "COM1: " + std::string(74, 'a') + " , b",
      "COM1: " + std::string(200, 'x'),
      "COM1: cannot open " + kById + "-" + std::string(60, 'q') +
          ": No such file or directory; is the adapter plugged in?",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const PortTroubleRows rows = SplitPortTrouble(text, 80);
    EXPECT_LE(rows.first.size(), 80u);
    EXPECT_LE(rows.second.size(), 80u);
    EXPECT_FALSE(StartsWithClosingMark(rows.first));
    EXPECT_FALSE(StartsWithClosingMark(rows.second)) << rows.second;
  }
  // The 80-character path: the reason is not split from it by a row.
  const PortTroubleRows rows = SplitPortTrouble(texts[0], 80);
  EXPECT_EQ(rows.second, "No such file or directory");
  EXPECT_EQ(rows.first.back(), ':');
}

TEST(PortTrouble, TwoRowsBreakBetweenWords) {
  const std::string text =
      "COM1: cannot open /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0: No such file or "
      "directory; is the adapter plugged in?";
  const PortTroubleRows rows = SplitPortTrouble(text, 80);
  EXPECT_EQ(rows.first,
            "COM1: cannot open /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0: No such file");
  EXPECT_EQ(rows.second, "or directory; is the adapter plugged in?");
  const PortTroubleRows one = SplitPortTrouble("COM2: short", 80);
  EXPECT_EQ(one.first, "COM2: short");
  EXPECT_EQ(one.second, "");
  // A word longer than a row is cut where the row ends, a character earlier when a colon would
  // start the next.
  const std::string word = std::string(80, 'w') + ":";
  const PortTroubleRows cut = SplitPortTrouble(word + " x", 80);
  EXPECT_EQ(cut.first, std::string(79, 'w'));
  EXPECT_EQ(cut.second, "w: x");
}

using PortTroubleScreenTest = HeadlessTest;

// A trouble of two rows over the overview's bottom frame: what is drawn under it meanwhile does
// not break it, and when it goes every cell it drew over shows what belongs there.
TEST_F(PortTroubleScreenTest, TwoRowsGiveBackEveryCellWhenTheyGo) {
  InitVideo();
  SelectColorScheme(0);
  PutText(std::string(80, '-').c_str(), 7, 0, LastRow - 1, 0);  // the frame
  PutText("the help line", 7, 0, LastRow, 0);
  const std::string text =
      "COM1: cannot open /dev/ttyUSB9: No such file or directory; is the adapter plugged in?";
  ShowPortTrouble(text);
  KeepPortTroubleUntilKey();
  EXPECT_EQ(Row(LastRow - 1).substr(0, 73),
            "COM1: cannot open /dev/ttyUSB9: No such file or directory; is the adapter");
  EXPECT_EQ(Row(LastRow).substr(0, 11), "plugged in?");
  const std::string top = Row(LastRow - 1), bottom = Row(LastRow);

  // The overview's bottom frame and the help line drawn again (a live read, the start-up poll's
  // redraw) while the trouble stands on them.
  PutText("NEW FRAME", 7, 0, LastRow - 1, 40);
  PutText("new help", 7, 0, LastRow, 0);
  pc::SafePoint();
  EXPECT_EQ(Row(LastRow - 1), top) << "the trouble stays on top";
  EXPECT_EQ(Row(LastRow), bottom);

  pc::headless::TypeText("x");
  pc::SafePoint();
  EXPECT_EQ(ShownPortTrouble(), "");
  EXPECT_EQ(Row(LastRow - 1), std::string(40, '-') + "NEW FRAME" + std::string(31, '-'));
  EXPECT_EQ(Row(LastRow), "new help line" + std::string(67, ' '));
  for (int c = 0; c < 80; ++c) {
    ASSERT_EQ(Attr(LastRow - 1, c), 7) << c;
    ASSERT_EQ(Attr(LastRow, c), 7) << c;
  }
}

}  // namespace
