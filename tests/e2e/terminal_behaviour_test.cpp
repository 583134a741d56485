// The program in terminals as users have them: a quick click, no alternate screen, no UTF-8
// locale, a dumb terminal, a window of 80 x 24, Ctrl+Z and fg, the signals that end it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

std::string Kvt() { return e2e::BinaryDir() + "/kvt"; }

// kvt on the built-in monitor, then its exit status and whether the terminal reads lines again.
std::string KvtThenReport(const std::string& env = "") {
  return "KVT_COM1=sim KVT_SIM_OPTIONS=--no-pacing " + env + " " + Kvt() +
         "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon; exec sleep 600";
}

const char kMenuBar[] = "Diagnostics            Quit";

// An interactive shell with job control, as the technician's, where kvt has been started on
// the built-in monitor and shows its menu bar. False (with the screen) when it did not.
const char kJobShell[] = "PS1='shell> ' exec bash --norc --noprofile -i";
testing::AssertionResult StartKvtAtTheShell(TmuxSession& t) {
  if (!t.WaitFor("shell>")) return testing::AssertionFailure() << "no prompt:\n" << t.ScreenText();
  t.Literal("KVT_COM1=sim KVT_SIM_OPTIONS=--no-pacing " + Kvt());
  t.Keys("Enter");
  if (!t.WaitFor(kMenuBar)) return testing::AssertionFailure() << "no menu:\n" << t.ScreenText();
  return testing::AssertionSuccess();
}

// An SGR mouse report: button code, 0-based row and column, press or release.
std::string SgrMouse(int code, int row, int col, bool press) {
  return "\033[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
         std::to_string(row + 1) + (press ? "M" : "m");
}

TEST(TerminalBehaviour, AQuickClickOnATitleThenAMoveRunsNothing) {
  TmuxSession t("click", KvtThenReport(), 80, 25, "xterm-256color");
  ASSERT_TRUE(t.WaitFor(kMenuBar));
  const int kvtColumn = static_cast<int>(t.Row(1).find("KVT"));
  ASSERT_GT(kvtColumn, 0);
  // Press and release in one write, as a touchpad tap or xdotool sends them.
  t.Literal(SgrMouse(0, 1, kvtColumn, true) + SgrMouse(0, 1, kvtColumn, false));
  ASSERT_TRUE(t.WaitFor("Send Setup"));
  // Plain moves down over the items (no button): the item under the pointer is highlighted and
  // its help shown, nothing is run.
  const std::vector<std::string> rows = t.Screen();
  int getRow = -1, sendRow = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[r].find("Get Setup") != std::string::npos) getRow = r;
    if (rows[r].find("Send Setup") != std::string::npos) sendRow = r;
  }
  ASSERT_GT(getRow, 1);
  ASSERT_EQ(sendRow, getRow + 1);
  const int itemColumn = static_cast<int>(rows[sendRow].find("Send Setup"));
  t.Literal(SgrMouse(35, getRow, itemColumn, true));
  t.Literal(SgrMouse(35, sendRow, itemColumn, true));
  ASSERT_TRUE(t.WaitFor("Write Current Setup Data to KVT"));
  EXPECT_EQ(t.ScreenText().find("SENDING"), std::string::npos);
  EXPECT_EQ(t.ScreenText().find("GETTING"), std::string::npos);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForGone("Send Setup"));
}

TEST(TerminalBehaviour, WithoutAUtf8LocaleFramesAreDrawnInLineCharacters) {
  TmuxSession t("ascii", KvtThenReport("LC_ALL=C"));
  ASSERT_TRUE(t.WaitFor(kMenuBar));
  const std::string row = t.Row(3);
  // tmux shows the terminal's line-drawing set as box characters, or as its letters when it
  // runs without UTF-8 itself; before, the frame was blank.
  const bool drawn = row.find("\u250c\u2500\u2500\u2500\u2500  K V T") != std::string::npos ||
                     row.find("lqqqq  K V T") != std::string::npos;
  EXPECT_TRUE(drawn) << row;
}

TEST(TerminalBehaviour, ExitLeavesABlankTerminalWithoutAnAlternateScreen) {
  // The program starts only once the option is set (it takes the screen at once).
  TmuxSession t("noalt", "echo READY; read go; clear; " + KvtThenReport());
  ASSERT_TRUE(t.WaitFor("READY"));
  t.SetWindowOption("alternate-screen", "off");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMenuBar));
  t.Keys("q");
  ASSERT_TRUE(t.WaitFor("Exit Program"));
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EXITING PROGRAM"));
  t.Keys("o");
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
  // The shell's output starts at the top left of a blank screen.
  EXPECT_EQ(t.Row(0), "EXIT=0") << t.ScreenText();
  EXPECT_EQ(t.ScreenText().find("TALVORINE"), std::string::npos) << t.ScreenText();
}

TEST(TerminalBehaviour, ADumbTerminalIsRefusedWithOneLine) {
  TmuxSession t("dumb", Kvt() + "; echo EXIT=$?; exec sleep 600", 80, 25, "dumb");
  ASSERT_TRUE(t.WaitFor("EXIT=1"));
  EXPECT_NE(t.ScreenText().find("kvt: the terminal type \"dumb\" cannot place the cursor"),
            std::string::npos)
      << t.ScreenText();
}

TEST(TerminalBehaviour, At80x24TheMessageWrapsAndKeysTypedBlindAreNotActedOn) {
  TmuxSession t("small24", KvtThenReport(), 80, 24);
  ASSERT_TRUE(t.WaitFor("resize -s 25 80"));
  EXPECT_NE(t.Row(0).find("at least 80 x 25"), std::string::npos) << t.ScreenText();
  t.Keys("q");  // typed blind: refused with a tone
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor(kMenuBar));
  // The start-up poll ended and the menu bar waits: Quit was not opened by the blind key.
  EXPECT_EQ(t.ScreenText().find("Exit Program"), std::string::npos) << t.ScreenText();
}

TEST(TerminalBehaviour, CtrlCEndsTheProgramWhileTheScreenIsTooSmall) {
  TmuxSession t("smallctrlc", KvtThenReport(), 80, 24);
  ASSERT_TRUE(t.WaitFor("Ctrl+C ends kvt"));
  t.Keys("C-c");
  ASSERT_TRUE(t.WaitFor("EXIT=130"));
  ASSERT_TRUE(t.WaitFor("icanon"));
  EXPECT_EQ(t.ScreenText().find("-icanon"), std::string::npos) << t.ScreenText();
}

TEST(TerminalBehaviour, CtrlZSuspendsAndFgBringsEveryModeBack) {
  TmuxSession t("suspend", kJobShell, 80, 25, "xterm-256color");
  ASSERT_TRUE(StartKvtAtTheShell(t));
  ASSERT_EQ(t.Format("#{mouse_any_flag}"), "1");
  ASSERT_EQ(t.Format("#{cursor_flag}"), "0") << "the cursor is hidden at the menu";
  t.Keys("C-z");
  ASSERT_TRUE(t.WaitFor("Stopped"));
  EXPECT_EQ(t.Format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
  t.Literal("fg");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor(kMenuBar));
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.Format("#{mouse_any_flag}") == "1"; }));
  EXPECT_EQ(t.Format("#{alternate_on}"), "1");
  EXPECT_EQ(t.Format("#{cursor_flag}"), "0") << "hidden stays hidden";
  t.Keys("f");  // keys still reach it
  ASSERT_TRUE(t.WaitFor("Open Setup"));
}

TEST(TerminalBehaviour, AStoppedProgramStaysStoppedAfterBgAndEndsOnKill) {
  TmuxSession t("killstopped", kJobShell, 80, 25, "xterm-256color");
  ASSERT_TRUE(StartKvtAtTheShell(t));
  t.Keys("C-z");
  ASSERT_TRUE(t.WaitFor("Stopped"));
  // Continued in the background, it stops again until it is in the foreground.
  t.Literal(
      "p=$(jobs -p %1); bg %1; until ps -o stat= -p $p | grep -q T; do sleep 0.05; done; "
      "echo STOPPED\"\" AGAIN");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("STOPPED AGAIN"));
  EXPECT_EQ(t.Format("#{alternate_on}"), "0") << "the terminal was not taken in the background";
  // bash sends SIGTERM and then SIGCONT to a stopped job, and reports the job's end as
  // "Terminated" (killed by SIGTERM: status 143) at once; it keeps no status to ask for after.
  // GONE is spelt so that the command line does not show it.
  t.Literal(
      "p=$(jobs -p %1); kill %1; while kill -0 $p 2>/dev/null; do sleep 0.05; done; echo GO''NE; "
      "jobs; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("GONE"));
  EXPECT_TRUE(t.WaitFor("Terminated")) << "ended by its SIGTERM";
  // stty's answer on a row of its own (the command line holds both words).
  std::string mode;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        for (std::string row : t.Screen()) {
          row.erase(row.find_last_not_of(' ') + 1);
          if (row == "icanon" || row == "-icanon") mode = row;
        }
        return !mode.empty();
      },
      e2e::LONG_WAIT, "the terminal's line mode"));
  const std::string screen = t.ScreenText();
  EXPECT_EQ(mode, "icanon") << screen;
  EXPECT_EQ(screen.find("Stopped (tty output)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kMenuBar), std::string::npos) << screen;
  EXPECT_EQ(t.Format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
}

TEST(TerminalBehaviour, TerminatingSignalsGiveBackTheTerminal) {
  struct Case {
    int signal;
    const char* exit;
  } cases[] = {{SIGINT, "EXIT=130"},  {SIGUSR1, "EXIT=138"}, {SIGUSR2, "EXIT=140"},
               {SIGALRM, "EXIT=142"}, {SIGXCPU, "EXIT=152"}, {SIGVTALRM, "EXIT=154"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit);
    TmuxSession t("sig" + std::to_string(c.signal), KvtThenReport());
    ASSERT_TRUE(t.WaitFor(kMenuBar));
    ASSERT_TRUE(t.SignalChild("kvt", c.signal));
    ASSERT_TRUE(t.WaitFor(c.exit));
    ASSERT_TRUE(t.WaitFor("icanon"));
    EXPECT_EQ(t.ScreenText().find("-icanon"), std::string::npos) << t.ScreenText();
  }
}

TEST(TerminalBehaviour, ATerminalThatGoesAwayWithoutAHangUpSignalEndsTheProgram) {
  const std::string dir = e2e::MakeTempDir("hangup");
  const std::string status = dir + "/status";
  {
    // setsid: kvt has no controlling terminal, so no SIGHUP reaches it when the window goes.
    const std::string inner = "KVT_COM1=sim " + Kvt() + "; echo EXIT=$? > " + status;
    TmuxSession t("hangup", "setsid -w sh -c " + e2e::ShellQuote(inner));
    ASSERT_TRUE(t.WaitFor(kMenuBar));
  }  // the session's tmux server ends here, and the terminal with it
  const auto ended = [&] {
    std::FILE* f = std::fopen(status.c_str(), "r");
    if (!f) return false;
    char line[32] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::string(line) == "EXIT=129\n";
  };
  EXPECT_TRUE(e2e::WaitUntil(ended, e2e::LONG_WAIT, "kvt to end as a hang-up would"));
  e2e::RemoveTempDir(dir);
}

}  // namespace
