// A headless machine on the virtual clock for the duration of one test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hooks/headless_script.h"
#include "pc/machine.h"

// The link reports through the program's notice, as in the program.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The options SetUp starts the machine with (a test names its ports here).
  virtual pc::MachineOptions Options() const { return {}; }
  // Restarts the machine with other options (headless and the virtual clock are always set).
  static void StartHeadless(pc::MachineOptions options);

  static std::string Row(int row) { return pc::headless::ScreenRow(row); }
  static std::string Text(int row, int col, int length) {
    return pc::headless::ScreenText(row, col, length);
  }
  static uint8_t Attr(int row, int col) { return pc::headless::AttrAt(row, col); }
  static uint8_t Char(int row, int col) { return pc::headless::CharAt(row, col); }
};

// A headless machine with its screen ready for the program's screens: video set up, the colour
// scheme of a colour display, bright backgrounds instead of blinking.
class ScreenReadyTest : public HeadlessTest {
 protected:
  void SetUp() override;
};
