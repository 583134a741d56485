// The port's trouble as it is laid out on the bottom rows.
#include "app/port_trouble.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PortTrouble, OneRowAfterTheNoticeKeepsTheGistOfALongText) {
  const struct {
    std::string text;
    std::string row;
  } cases[] = {
      {"COM1: the connection to 192.0.2.10:4001 was lost (Connection reset by peer)",
       "COM1: the connection to 192.0.2.10:4001 was lost (Connection reset by peer)"},
      // The remedy goes first.
      {"COM1: cannot open /dev/ttyUSB9: No such file or directory; is the adapter plugged in?",
       "COM1: cannot open /dev/ttyUSB9: No such file or directory"},
      // Then the middle of a long device name.
      {"COM1: cannot open /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0: No such "
       "file or directory; is the adapter plugged in?",
       "COM1: cannot open /dev/serial/by-id...85BI-if00-port0: No such file or directory"},
      // The ports found stay when a shortened device name lets them fit.
      {"COM1: /dev/ttyS0 is not a serial port here; found "
       "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)",
       "COM1: /dev/ttyS0 is not a serial port here; found /dev/seri...00-port0 (ttyUSB0)"},
      // The last part goes first: what remains may keep a shortened name.
      {"COM1: /dev/ttyS0 is not a serial port here; found "
       "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0); unplug and "
       "plug it in again",
       "COM1: /dev/ttyS0 is not a serial port here; found /dev/seri...00-port0 (ttyUSB0)"},
      // A text of short words is cut.
      {"COM1: " + std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z'),
       ("COM1: " + std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z'))
           .substr(0, 80)},
  };
  for (const auto& c : cases) {
    const std::string row = FitPortTroubleToRow(c.text, 80);
    EXPECT_EQ(row, c.row);
    EXPECT_LE(row.size(), 80u);
  }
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
  // A word longer than what is left of the first row is cut where the row ends.
  const std::string longName =
      "COM1: cannot open /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0: No such "
      "file or directory; is the adapter plugged in?";
  const PortTroubleRows cut = SplitPortTrouble(longName, 80);
  EXPECT_EQ(cut.first, longName.substr(0, 80));
  EXPECT_EQ(cut.second, longName.substr(80));
}

}  // namespace
