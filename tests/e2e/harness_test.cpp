// The harness itself: what it sends, what it reports, what it cleans up, and that tests beside
// each other share nothing and signal only what they started.
#include <dirent.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>

#include "process_handles.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

// The messages of the failures that f records (they fail nothing here).
std::string FailuresOf(const std::function<void()>& f) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    f();
  }
  std::string messages;
  for (int i = 0; i < results.size(); ++i) {
    messages += std::string(results.GetTestPartResult(i).message()) + "\n";
  }
  return messages;
}

// A window that shows what it is typed, byte for byte (control bytes as ^X), once it says it
// is ready: a key typed before its terminal is raw would be echoed, and held for a line.
std::string Echo() { return "stty raw -echo && echo ready && exec cat -v"; }

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

TEST(Harness, LiteralSendsEveryByteAsItIs) {
  TmuxSession t("literal", Echo());
  ASSERT_TRUE(t.WaitFor("ready"));
  // A ; that ends a word would end tmux's command; quotes and $ are the shell's.
  const std::string text = "a b;c 'd' \"$HOME\" \\; e;";
  t.Literal("\033|" + text);
  EXPECT_TRUE(t.WaitFor("^[|" + text));
}

TEST(Harness, KeysAreNamesSeparatedByBlanks) {
  TmuxSession t("keys", Echo());
  ASSERT_TRUE(t.WaitFor("ready"));
  t.Keys("a Space b; Escape Enter");
  EXPECT_TRUE(t.WaitFor("a b;^[^M"));
}

TEST(Harness, TheProgramRunsInTheSessionsDirectoryUnsteeredByTheUsersEnvironment) {
  setenv("KVT_SIM_OPTIONS", "--stop-after 3", 1);
  setenv("NO_COLOR", "1", 1);
  setenv("LC_ALL", "C", 1);
  TmuxSession t("env",
                "echo \"[$KVT_SIM_OPTIONS][$NO_COLOR][$LC_ALL][$LANG]\"; pwd; exec sleep 600");
  unsetenv("KVT_SIM_OPTIONS");
  unsetenv("NO_COLOR");
  unsetenv("LC_ALL");
  EXPECT_TRUE(t.WaitFor("[][][][C.UTF-8]"));
  EXPECT_EQ(t.Row(1).rfind("/tmp/kvt-e2e-tmux-env-", 0), 0u) << t.Row(1);
}

TEST(Harness, SessionsOfOneNameAreApart) {
  auto first = std::make_unique<TmuxSession>("twin", "echo first; exec sleep 600");
  ASSERT_TRUE(first->WaitFor("first"));
  {
    TmuxSession second("twin", "echo second; exec sleep 600");
    ASSERT_TRUE(second.WaitFor("second"));
    EXPECT_EQ(second.ScreenText().find("first"), std::string::npos);
    EXPECT_TRUE(first->Alive());
  }
  EXPECT_TRUE(first->Alive()) << "the other one's end leaves this one alone";
  EXPECT_NE(first->ScreenText().find("first"), std::string::npos);
}

TEST(Harness, AFailedWaitPrintsWhatItWaitedForAndTheScreens) {
  TmuxSession t("report", "echo the-screen-so-far; exec sleep 600");
  ASSERT_TRUE(t.WaitFor("the-screen-so-far"));
  ::testing::internal::CaptureStdout();
  const bool seen = t.WaitFor("never-shown", std::chrono::milliseconds(0));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(seen);
  EXPECT_NE(printed.find("\"never-shown\""), std::string::npos) << printed;
  EXPECT_NE(printed.find(" 0|the-screen-so-far"), std::string::npos) << printed;
}

TEST(Harness, RunFailsTheTestOnAFailedCommand) {
  EXPECT_EQ(FailuresOf([] { EXPECT_EQ(e2e::Run("echo out"), "out\n"); }), "");
  const std::string failures =
      FailuresOf([] { e2e::Run("echo out; echo the-reason >&2; exit 3"); });
  EXPECT_NE(failures.find("exit status 3"), std::string::npos) << failures;
  EXPECT_NE(failures.find("the-reason"), std::string::npos) << failures;
  std::string out;
  EXPECT_EQ(RunStatus("echo out; exit 3", &out), 3);
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(RunStatus("kill -TERM $$"), 128 + SIGTERM);
}

TEST(Harness, MakeTempDirFailsTheTestRatherThanFallBack) {
  EXPECT_THROW(MakeTempDir("nowhere", "/nonexistent-kvt-e2e-parent"), std::runtime_error);
}

TEST(Harness, RemoveTempDirRemovesOnlyWhatMakeTempDirMade) {
  const std::string dir = MakeTempDir("remove");
  ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0), 0);  // a test may take its rights away
  std::ofstream(dir + "/file") << "x";
  EXPECT_EQ(FailuresOf([&] { RemoveTempDir(dir); }), "");
  EXPECT_FALSE(Exists(dir));
  const std::string twice = FailuresOf([&] { RemoveTempDir(dir); });
  EXPECT_NE(twice.find("left alone"), std::string::npos) << twice;
  const std::string other = FailuresOf([] { RemoveTempDir("/tmp"); });
  EXPECT_NE(other.find("left alone"), std::string::npos) << other;
  EXPECT_TRUE(Exists("/tmp"));
}

TEST(Harness, SignalChildReachesTheWindowsChildAndNoOtherProcess) {
  // A process of the same name that the window did not start.
  KeepChildrenWaitable();
  const pid_t outsider = fork();
  if (outsider == 0) {
    execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(outsider, 0);
  const int outsiderHandle = PidfdOpen(outsider);
  TmuxSession t("signal-child", "sleep 600; echo STATUS=$?; exec sleep 600");
  ASSERT_TRUE(WaitUntil([&] { return t.ChildPid("sleep") > 0; }, LONG_WAIT, "the sleep"));
  EXPECT_TRUE(t.SignalChild("sleep", SIGTERM));
  EXPECT_TRUE(t.WaitFor("STATUS=143"));
  EXPECT_EQ(waitpid(outsider, nullptr, WNOHANG), 0) << "the outsider still runs";
  const std::string none = FailuresOf([&] { EXPECT_FALSE(t.SignalChild("no-such", SIGTERM)); });
  EXPECT_NE(none.find("no process no-such"), std::string::npos) << none;
  PidfdSignal(outsiderHandle, SIGKILL);
  waitpid(outsider, nullptr, 0);
  close(outsiderHandle);
}

// The pid of this test's child named name, or -1.
int OwnChild(const std::string& name) {
  DIR* proc = opendir("/proc");
  int found = -1;
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid() && line.substr(open + 1, close - open - 1) == name) {
      found = std::atoi(e->d_name);
    }
  }
  if (proc) closedir(proc);
  return found;
}

TEST(Harness, ASimulatorEndedFromOutsideFailsTheTest) {
  SimFixture fx("ended");
  ASSERT_TRUE(fx.SimStarted());
  const int sim = OwnChild("kvt-sim");
  ASSERT_GT(sim, 0);
  const int handle = PidfdOpen(sim);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(PidfdSignal(handle, SIGKILL), 0);  // as another program on the machine might
  close(handle);
  siginfo_t info{};  // until it has ended, left for the fixture to wait for
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(sim), &info, WEXITED | WNOWAIT), 0);
  const std::string failures = FailuresOf([&] { fx.StopSim(); });
  EXPECT_NE(failures.find("kvt-sim ended by signal 9"), std::string::npos) << failures;
}

}  // namespace
