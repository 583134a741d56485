#include "files/session_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos_files_test_support.h"

namespace {

using dos_files_test::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The variables the log reads, set for one test and put back after it.
class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    failures_.clear();
    SetSessionLogFailureHook([](const std::string& reason) { failures_.push_back(reason); });
  }
  void TearDown() override {
    StopSessionLog();
    SetSessionLogFailureHook(nullptr);
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

  static constexpr const char* kNames[] = {"KVT_SESSION_LOG", "XDG_STATE_HOME", "HOME"};
  static inline std::vector<std::string> failures_;
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(SessionLogTest, PathFollowsTheSettingThenTheStateHomeThenHome) {
  const struct {
    const char *setting, *stateHome, *home;
    std::string path;
  } cases[] = {
      {nullptr, nullptr, "/home/tech", "/home/tech/.local/state/kvt/session.log"},
      {"", "", "/home/tech", "/home/tech/.local/state/kvt/session.log"},
      {nullptr, "/var/state", "/home/tech", "/var/state/kvt/session.log"},
      {nullptr, "relative/state", "/home/tech", "/home/tech/.local/state/kvt/session.log"},
      {"visit.log", "/var/state", "/home/tech", "visit.log"},
      {"/srv/logs/kvt.log", nullptr, nullptr, "/srv/logs/kvt.log"},
      {"off", "/var/state", "/home/tech", ""},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionLogPath(c.setting, c.stateHome, c.home), c.path)
        << (c.setting ? c.setting : "(unset)") << " " << (c.stateHome ? c.stateHome : "(unset)");
  }
}

TEST_F(SessionLogTest, LineHoldsTimeNodeOperationAndResultTabSeparated) {
  // 2027-01-02 13:40:50.999 UTC.
  const int64_t ms = 1798897250999;
  EXPECT_EQ(SessionLogLine(ms, 1, "Get Setup", "OK"), "2027-01-02T13:40:50Z\tnode 1\tGet Setup\tOK\n");
  EXPECT_EQ(SessionLogLine(ms, 247, "Status", "CRC ERROR"),
            "2027-01-02T13:40:50Z\tnode 247\tStatus\tCRC ERROR\n");
  // Tabs, line ends, escapes and C1 controls inside a field become blanks; other UTF-8 stays.
  EXPECT_EQ(SessionLogLine(ms, 3, "Save Setup caf\xC3\xA9\t1\n.cfg", "A\rB\x1B[2J\x7F\xC2\x85Z"),
            "2027-01-02T13:40:50Z\tnode 3\tSave Setup caf\xC3\xA9 1 .cfg\tA B [2J  Z\n");
}

TEST_F(SessionLogTest, LinesAreAppendedInTheDefaultPlaceMadePrivate) {
  TempDir dir;
  unsetenv("KVT_SESSION_LOG");
  Set("XDG_STATE_HOME", dir / "state");
  StartSessionLog();
  LogSessionOperation(1, "Get Setup", "OK");
  LogSessionOperation(2, "Link error", "TIME OUT ERROR");
  const std::string text = ReadAll(dir / "state/kvt/session.log");
  EXPECT_NE(text.find("\tnode 1\tGet Setup\tOK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tnode 2\tLink error\tTIME OUT ERROR\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  for (const std::string& path : {dir / "state", dir / "state/kvt"}) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
  EXPECT_TRUE(failures_.empty());
}

TEST_F(SessionLogTest, OffAndNotStartedWriteNothing) {
  TempDir dir;
  Set("XDG_STATE_HOME", dir / "state");
  LogSessionOperation(1, "Get Setup", "OK");  // not started
  Set("KVT_SESSION_LOG", "off");
  StartSessionLog();
  LogSessionOperation(1, "Get Setup", "OK");
  struct stat st {};
  EXPECT_NE(stat((dir / "state").c_str(), &st), 0);
  EXPECT_TRUE(failures_.empty());
}

TEST_F(SessionLogTest, ALineThatCannotBeWrittenIsToldToTheHookOnceUntilOneIsWritten) {
  TempDir dir;
  const std::string path = dir / "log";
  Set("KVT_SESSION_LOG", path);
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // a directory where the file would be
  StartSessionLog();
  LogSessionOperation(1, "Get Setup", "OK");
  LogSessionOperation(1, "Send Setup", "OK");
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0], "session log " + path + ": Is a directory");
  ASSERT_EQ(rmdir(path.c_str()), 0);
  LogSessionOperation(1, "Zone Hold zone 2", "OK");
  EXPECT_NE(ReadAll(path).find("\tZone Hold zone 2\tOK\n"), std::string::npos);
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  LogSessionOperation(1, "Release Hold", "OK");
  EXPECT_EQ(failures_.size(), 2u) << "told again once it fails anew";
  rmdir(path.c_str());
}

}  // namespace
