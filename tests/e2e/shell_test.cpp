// The real program in a real terminal: the screen it takes over and the terminal it gives back.
#include <gtest/gtest.h>

#include <csignal>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

std::string Kvt() { return e2e::BinaryDir() + "/kvt"; }

// Runs kvt, then reports its exit code and the terminal's settings afterwards.
std::string KvtThenReport(const std::string& args = "", const std::string& env = "KVT_COM1=sim") {
  return env + " " + Kvt() + " " + args +
         "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e echo -e -echo -e icanon -e -icanon | "
         "tr '\\n' ' '; echo; exec sleep 600";
}

// stty's report after the program: echo and canonical input are back on.
void ExpectSaneTerminal(TmuxSession& t) {
  ASSERT_TRUE(t.WaitFor("icanon"));
  const std::string screen = t.ScreenText();
  EXPECT_NE(screen.find(" echo"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("-echo"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
}

// Quit, Exit Program, then OK.
void ExitThroughTheMenu(TmuxSession& t) {
  ASSERT_TRUE(t.WaitFor("Diagnostics            Quit"));
  t.Keys("q");
  ASSERT_TRUE(t.WaitFor("Exit Program"));
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EXITING PROGRAM"));
  t.Keys("o");
}

TEST(Shell, TitleBarThenExitProgramGivesBackASaneTerminal) {
  TmuxSession t("title", KvtThenReport());
  ASSERT_TRUE(t.WaitFor("TALVORINE INCORPORATED - KVT PC INTERFACE"));
  EXPECT_EQ(t.Row(0).find("TALVORINE"), 19u);
  const std::string coloured = t.ScreenWithColours();
  // Yellow (bright, 93 or 38;5;11) on black.
  EXPECT_TRUE(coloured.find("\033[93m\033[40m") != std::string::npos ||
              coloured.find("38;5;11") != std::string::npos)
      << coloured.substr(0, 200);
  ExitThroughTheMenu(t);
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
  ExpectSaneTerminal(t);
}

TEST(Shell, MonochromeSwitchDrawsTheTitleLightGrey) {
  TmuxSession t("mono", KvtThenReport("m"));
  ASSERT_TRUE(t.WaitFor("TALVORINE"));
  const std::string coloured = t.ScreenWithColours();
  EXPECT_EQ(coloured.find("\033[93m"), std::string::npos);
  ExitThroughTheMenu(t);
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

TEST(Shell, SignalsAndCrashesGiveBackTheTerminal) {
  struct Case {
    const char* name;
    int signal;
    const char* exit;
  } cases[] = {{"TERM", SIGTERM, "EXIT=143"},
               {"HUP", SIGHUP, "EXIT=129"},
               {"QUIT", SIGQUIT, "EXIT=131"},
               {"SEGV", SIGSEGV, "EXIT=139"},
               {"ABRT", SIGABRT, "EXIT=134"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession t(std::string("signal-") + c.name, KvtThenReport());
    // While the start-up poll's window is open.
    ASSERT_TRUE(t.WaitFor("GETTING STATUS DATA"));
    ASSERT_TRUE(t.SignalChild("kvt", c.signal));
    ASSERT_TRUE(t.WaitFor(c.exit));
    ExpectSaneTerminal(t);
  }
}

TEST(Shell, EightColourTerminalGetsBoldForBrightColours) {
  TmuxSession t("xterm8", KvtThenReport(), 80, 25, "xterm");
  ASSERT_TRUE(t.WaitFor("TALVORINE"));
  const std::string coloured = t.ScreenWithColours();
  EXPECT_NE(coloured.find("\033[1m"), std::string::npos) << "yellow is brown + bold";
  EXPECT_EQ(coloured.find("\033[93m"), std::string::npos);
  ExitThroughTheMenu(t);
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

TEST(Shell, TooSmallTerminalAsksForMoreRoomAndRedrawsWhenResized) {
  TmuxSession t("small", KvtThenReport(), 80, 24);
  ASSERT_TRUE(t.WaitFor("at least 80 x 25"));
  t.Resize(100, 30);
  ASSERT_TRUE(t.WaitFor("TALVORINE"));
  EXPECT_EQ(t.ScreenText().find("at least 80 x 25"), std::string::npos);
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitFor("at least 80 x 25"));
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("TALVORINE"));
  ExitThroughTheMenu(t);
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

TEST(Shell, HelpAndVersionPrintWithoutTakingTheScreen) {
  EXPECT_NE(e2e::Run(Kvt() + " --help").find("KVT_COM1"), std::string::npos);
  EXPECT_NE(e2e::Run(Kvt() + " --version").find("kvt 1.52"), std::string::npos);
  EXPECT_NE(e2e::Run(Kvt() + " </dev/null 2>&1; echo rc=$?").find("rc=1"), std::string::npos);
}

}  // namespace
