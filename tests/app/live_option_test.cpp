#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/live_option.h"
#include "app/startup.h"
#include "command_line/switches.h"

namespace {

std::vector<const char*> Argv(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"kvt"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string Shown(const std::vector<const char*>& args, const char* environment) {
  std::string what;
  for (const char* a : args) what += std::string("[") + a + "]";
  return what + " KVT_LIVE=" + (environment ? environment : "(unset)");
}

TEST(LiveOption, PeriodFromTheCommandLineOrTheEnvironment) {
  struct Case {
    std::vector<const char*> args;
    const char* environment;
    int seconds;
    bool error;
  } cases[] = {
      {{}, nullptr, 0, false},
      {{}, "", 0, false},
      {{"--live"}, nullptr, 10, false},
      {{"--live=3"}, nullptr, 3, false},
      {{"--live=05"}, nullptr, 5, false},
      {{"--live=3600"}, nullptr, 3600, false},
      {{}, "7", 7, false},
      {{"--live=5"}, "2", 5, false},
      {{"--live"}, "abc", 10, false},
      {{"--live=2", "--live=4"}, nullptr, 4, false},
      {{"--live=4", "--live=2"}, nullptr, 0, true},
      {{"--live=2"}, nullptr, 0, true},
      {{"--live=0"}, nullptr, 0, true},
      {{"--live="}, nullptr, 0, true},
      {{"--live=abc"}, nullptr, 0, true},
      {{"--live=-5"}, nullptr, 0, true},
      {{"--live=+5"}, nullptr, 0, true},
      {{"--live=5s"}, nullptr, 0, true},
      {{"--live= 5"}, nullptr, 0, true},
      {{"--live=3601"}, nullptr, 0, true},
      {{"--live=99999999999999999999"}, nullptr, 0, true},
      {{}, "2", 0, true},
      {{}, "ten", 0, true},
      {{"--lively"}, nullptr, 0, false},
      {{"--live5"}, nullptr, 0, false},
      {{"-live"}, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    const std::vector<const char*> argv = Argv(c.args);
    const LiveOption o = ReadLiveOption(static_cast<int>(argv.size()), argv.data(), c.environment);
    EXPECT_EQ(o.seconds, c.seconds) << Shown(c.args, c.environment);
    EXPECT_EQ(!o.error.empty(), c.error) << Shown(c.args, c.environment) << ": " << o.error;
  }
}

TEST(LiveOption, TheErrorNamesTheValueGivenAndTheLimits) {
  const std::vector<const char*> argv = Argv({"m", "--live=2"});
  LiveOption o = ReadLiveOption(static_cast<int>(argv.size()), argv.data(), nullptr);
  EXPECT_EQ(o.error.rfind("--live=2: ", 0), 0u) << o.error;
  EXPECT_NE(o.error.find("from 3 to 3600"), std::string::npos) << o.error;
  const std::vector<const char*> plain = Argv({});
  o = ReadLiveOption(1, plain.data(), "x1");
  EXPECT_EQ(o.error.rfind("KVT_LIVE=x1: ", 0), 0u) << o.error;
}

// The one-letter switches are looked for as if --live were not on the command line.
TEST(LiveOption, TheLetterSwitchesBesideItInAnyOrder) {
  struct Case {
    std::vector<const char*> args;
    int mono, serial, second, seconds;
  } cases[] = {
      {{"--live"}, 0, 0, 0, 10},
      {{"m", "--live=5"}, 1, 0, 0, 5},
      {{"--live=5", "m"}, 1, 0, 0, 5},
      {{"--live", "m", "s"}, 1, 1, 0, 10},
      {{"m", "--live", "s"}, 1, 1, 0, 10},
      {{"--live", "2"}, 0, 0, 1, 10},
      {{"--live=4", "S2", "--live=6"}, 0, 1, 1, 6},
      {{"x", "--live", "--live", "s"}, 0, 1, 0, 10},
      {{"--lively", "s"}, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<const char*> argv = Argv(c.args);
    const LiveOption o = ReadLiveOption(static_cast<int>(argv.size()), argv.data(), nullptr);
    EvaluateSwitches(static_cast<int>(o.args.size()), o.args.data());
    const std::string what = Shown(c.args, nullptr);
    EXPECT_EQ(MonochromeSwitch, c.mono) << what;
    EXPECT_EQ(SerialNumberSwitch, c.serial) << what;
    EXPECT_EQ(SecondPortSwitch, c.second) << what;
    EXPECT_EQ(o.seconds, c.seconds) << what;
    ASSERT_FALSE(o.args.empty());
    EXPECT_STREQ(o.args[0], "kvt");
  }
}

// Without a terminal the program would stop with status 1 once it tried to take the screen: 2
// and the message on standard error come before.
TEST(LiveOption, AValueThatCannotBeUsedStopsTheProgramBeforeTheScreen) {
  const char* term = std::getenv("TERM");
  const std::string savedTerm = term ? term : "";
  unsetenv("TERM");
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    int status;
    const char* stderrStart;  // null: nothing on standard error is looked at
    const char* stdoutStart;
  } cases[] = {
      {{"--live=2"}, nullptr, 2, "kvt: --live=2: ", ""},
      {{"m", "--live=abc"}, nullptr, 2, "kvt: --live=abc: ", ""},
      {{}, "1", 2, "kvt: KVT_LIVE=1: ", ""},
      {{"--live", "--help"}, nullptr, 0, nullptr, "Usage: kvt"},
      {{"--live=2", "--version"}, nullptr, 0, nullptr, "kvt "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"kvt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (c.environment) setenv("KVT_LIVE", c.environment, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunProgram(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("KVT_LIVE");
    const std::string what = std::to_string(args.size()) + " arguments, " + args.back();
    EXPECT_EQ(status, c.status) << what << ": " << err;
    if (c.stderrStart) {
      EXPECT_EQ(err.rfind(c.stderrStart, 0), 0u) << what << ": " << err;
    }
    EXPECT_EQ(out.rfind(c.stdoutStart, 0), 0u) << what << ": " << out;
  }
  if (term) setenv("TERM", savedTerm.c_str(), 1);
}

TEST(LiveOption, TheUsageTellsOfIt) {
  const char* term = std::getenv("TERM");
  const std::string savedTerm = term ? term : "";
  unsetenv("TERM");
  char name[] = "kvt";
  char help[] = "--help";
  char* argv[] = {name, help, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram(2, argv), 0);
  std::fflush(stdout);
  const std::string usage = testing::internal::GetCapturedStdout();
  if (term) setenv("TERM", savedTerm.c_str(), 1);
  EXPECT_NE(usage.find("[--live[=SECONDS]]"), std::string::npos) << usage;
  EXPECT_NE(usage.find("KVT_LIVE=SECONDS"), std::string::npos) << usage;
  EXPECT_NE(usage.find("3 to 3600, default 10"), std::string::npos) << usage;
}

}  // namespace
