// The menu bar as a user drives it, in a real terminal against the built-in simulated monitor.
#include <gtest/gtest.h>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

std::string KvtOnSim() {
  return "KVT_COM1=sim " + e2e::BinaryDir() + "/kvt; echo EXIT=$?; exec sleep 600";
}

// An xterm mouse report (X10 encoding, as the terminal type's kmous announces).
std::string MouseReport(int button, int row, int col) {
  std::string s = "\033[M";
  s += static_cast<char>(32 + button);
  s += static_cast<char>(33 + col);
  s += static_cast<char>(33 + row);
  return s;
}

class MenuE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = std::make_unique<TmuxSession>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name(), KvtOnSim());
    ASSERT_TRUE(t_->WaitFor("Store, retrieve and erase data files on disk")) << t_->ScreenText();
  }
  // The character at (row, col) of the plain screen, as UTF-8.
  std::string At(int row, int col) {
    const std::string line = t_->Row(row);
    // Box characters are three bytes in UTF-8: walk by code points.
    int c = 0;
    for (size_t i = 0; i < line.size();) {
      const unsigned char b = static_cast<unsigned char>(line[i]);
      const size_t n = b < 0x80 ? 1 : (b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4));
      if (c == col) return line.substr(i, n);
      i += n;
      ++c;
    }
    return " ";
  }
  std::unique_ptr<TmuxSession> t_;
};

TEST_F(MenuE2e, PullDownsOpenAtTheirBoxes) {
  struct Case {
    const char* key;
    const char* item;
    int top, left, bottom, right;
  } cases[] = {{"f", "Open Setup", 2, 0, 8, 11},
               {"e", "Calibration", 2, 18, 6, 30},
               {"k", "Get Trend data", 2, 35, 11, 50},
               {"d", "Release Service Mode", 2, 51, 7, 72},
               {"q", "Exit Program", 2, 66, 4, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    t_->Keys(c.key);
    ASSERT_TRUE(t_->WaitFor(c.item));
    EXPECT_EQ(At(c.top, c.left), "┌");
    EXPECT_EQ(At(c.top, c.right), "┐");
    EXPECT_EQ(At(c.bottom, c.left), "└");
    EXPECT_EQ(At(c.bottom, c.right), "┘");
    t_->Keys("Escape");
    ASSERT_TRUE(t_->WaitForGone(c.item));
  }
}

TEST_F(MenuE2e, ArrowsHelpLinesAndLeftFromEditToFile) {
  t_->Keys("Right");
  ASSERT_TRUE(t_->WaitFor("View/Edit System Parameters"));
  t_->Keys("Enter");
  ASSERT_TRUE(t_->WaitFor("Edit system parameters"));
  EXPECT_NE(t_->Row(24).find("Edit system parameters"), std::string::npos);
  t_->Keys("Down");
  ASSERT_TRUE(t_->WaitFor("Edit Zone parameters"));
  t_->Keys("Left");
  ASSERT_TRUE(t_->WaitFor("Open Setup")) << "File opens at once";
  EXPECT_NE(t_->Row(24).find("Get setup parameters from disk"), std::string::npos);
  t_->Keys("Escape");
  ASSERT_TRUE(t_->WaitFor("Store, retrieve and erase data files on disk"));
}

TEST_F(MenuE2e, AboutReopensTheFileMenu) {
  t_->Keys("f");
  ASSERT_TRUE(t_->WaitFor("About"));
  t_->Keys("a");
  ASSERT_TRUE(t_->WaitFor("KVT PC INTERFACE"));
  EXPECT_TRUE(t_->WaitFor("- Version 1.52 -"));
  EXPECT_TRUE(t_->WaitFor("for KVT500 1.2X-1.5X firmware"));
  EXPECT_TRUE(t_->WaitFor("-HIT ANY KEY TO CONTINUE-"));
  t_->Keys("Space");
  ASSERT_TRUE(t_->WaitForGone("-HIT ANY KEY TO CONTINUE-"));
  EXPECT_TRUE(t_->WaitFor("Open Setup")) << "the File pull-down is open again";
}

TEST_F(MenuE2e, ExitProgramEnterStaysAndOEnds) {
  t_->Keys("q");
  ASSERT_TRUE(t_->WaitFor("Exit Program"));
  t_->Keys("Enter");
  ASSERT_TRUE(t_->WaitFor("EXITING PROGRAM"));
  t_->Keys("Enter");
  ASSERT_TRUE(t_->WaitForGone("EXITING PROGRAM"));
  EXPECT_TRUE(t_->Alive());
  t_->Keys("q");
  ASSERT_TRUE(t_->WaitFor("Exit Program"));
  t_->Keys("Enter");
  ASSERT_TRUE(t_->WaitFor("EXITING PROGRAM"));
  t_->Keys("o");
  EXPECT_TRUE(t_->WaitFor("EXIT=0"));
}

// Alt+letter as terminals send it (Escape and the letter) is one key the menus and boxes
// refuse, not Escape followed by the letter.
TEST_F(MenuE2e, AltLetterIsRefusedNotReadAsEscapeAndTheLetter) {
  t_->Keys("f");
  ASSERT_TRUE(t_->WaitFor("Get setup parameters from disk"));
  t_->Literal("\033d");  // Alt+D; Escape and d would open Diagnostics
  t_->Keys("Down");
  EXPECT_TRUE(t_->WaitFor("Save setup parameters to disk")) << "the File pull-down stays open";
  EXPECT_EQ(t_->ScreenText().find("View fault log"), std::string::npos);
  t_->Keys("Escape");
  ASSERT_TRUE(t_->WaitForGone("Save setup parameters to disk"));
  t_->Keys("q");
  ASSERT_TRUE(t_->WaitFor("Exit Program"));
  t_->Keys("Enter");
  ASSERT_TRUE(t_->WaitFor("EXITING PROGRAM"));
  t_->Literal("\033o");  // Alt+O; Escape and o would end the program
  t_->Keys("Enter");     // CANCEL stays selected
  ASSERT_TRUE(t_->WaitForGone("EXITING PROGRAM")) << t_->ScreenText();
  EXPECT_TRUE(t_->Alive());
  EXPECT_EQ(t_->ScreenText().find("EXIT="), std::string::npos);
}

TEST_F(MenuE2e, MouseHoverClickAndRightButton) {
  t_->Literal(MouseReport(35, 1, 37));  // the pointer moves onto KVT, no button
  ASSERT_TRUE(t_->WaitFor("Read/Write Setup Data to KVT"));
  t_->Literal(MouseReport(0, 1, 37));  // left button pressed
  ASSERT_TRUE(t_->WaitFor("Get Trend data"));
  t_->Literal(MouseReport(3, 1, 37));  // released
  t_->Literal(MouseReport(35, 4, 40));
  ASSERT_TRUE(t_->WaitFor("Write Current Setup Data to KVT"));
  t_->Keys("Escape");
  ASSERT_TRUE(t_->WaitForGone("Get Trend data"));
  t_->Literal(MouseReport(2, 1, 20));  // the right button on the bar leaves it; the shell
  // calls it again with File selected. Released only then: the bar looks at the button as it
  // is, and a loaded machine may read both reports before its next look.
  EXPECT_TRUE(t_->WaitFor("Store, retrieve and erase data files on disk"));
  // Released over File: a release over Edit would move the selection there by hovering, or not,
  // depending on whether it comes before or after the new bar has put the pointer on File.
  t_->Literal(MouseReport(3, 1, 2));
  t_->Keys("Enter");
  EXPECT_TRUE(t_->WaitFor("Get setup parameters from disk")) << "File opens: the bar is on it";
}

}  // namespace
