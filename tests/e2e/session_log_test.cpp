// kvt's session log over a pty: the start-up's Get Setup and a Save Setup leave their lines in
// the log's default place, made private; KVT_SESSION_LOG=off writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace e2e;

constexpr long SETUP_FILE_SIZE = 1870;

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log's state directory under the test's own directory, as XDG_STATE_HOME names it.
KvtRun RunWithStateHome(const std::string& sessionLog) {
  KvtRun run;
  run.sessionLog = sessionLog;
  run.env = "XDG_STATE_HOME=\"$PWD/state\"";
  return run;
}

// Save Setup as NAME from the menu; the file is there.
void SaveSetup(SimFixture& fx, const std::string& name) {
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >")) << fx.T().ScreenText();
  fx.T().Literal(name);
  ASSERT_TRUE(fx.WaitForText(4, 51, name));
  fx.T().Keys("Enter");
  const std::string path = fx.Dir() + "/" + name + ".cfg";
  ASSERT_TRUE(WaitUntil([&] { return FileSize(path) == SETUP_FILE_SIZE; })) << FileSize(path);
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0])) << fx.T().ScreenText();
}

TEST(SessionLog, GetSetupAndSaveSetupLeaveTheirLinesInTheDefaultPlace) {
  SimFixture fx("slog", RunWithStateHome(""));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  SaveSetup(fx, "site");
  const std::string log = fx.Dir() + "/state/kvt/session.log";
  // The Save Setup line is written when the save is done, before the menu comes back.
  const std::vector<std::string> lines = Lines(ReadFile(log));
  ASSERT_EQ(lines.size(), 2u) << ReadFile(log);
  const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(time + "\tnode 1\tGet Setup\tOK")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(time + "\tnode 1\tSave Setup " + fx.Dir() + "/site\\.cfg\tOK")))
      << lines[1];
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.back(), '\n');
  // The directories it made and the file are the user's alone.
  for (const std::string& dir : {fx.Dir() + "/state", fx.Dir() + "/state/kvt"}) {
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SessionLog, OffWritesNothing) {
  SimFixture fx("sloff", RunWithStateHome("off"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  SaveSetup(fx, "site");
  EXPECT_FALSE(Exists(fx.Dir() + "/state")) << "nothing made where the log would go";
}

TEST(SessionLog, AFileNamedTakesTheLines) {
  SimFixture fx("slfile", RunWithStateHome("visit log.txt"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  SaveSetup(fx, "site");
  const std::vector<std::string> lines = Lines(ReadFile(fx.Dir() + "/visit log.txt"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tnode 1\tGet Setup\tOK"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\tSave Setup "), std::string::npos) << lines[1];
  EXPECT_FALSE(Exists(fx.Dir() + "/state")) << "the default place is not used";
}

}  // namespace
