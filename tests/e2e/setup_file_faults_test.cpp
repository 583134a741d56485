// Open Setup of files that are not proper setups, over a pty: the program survives each, keeps
// its screen inside its frames, and the menus go on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "sim_fixture.h"

namespace {

using namespace e2e;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t count) {
  std::mt19937 random(20261223);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Open Setup, the file chosen by name in the directory list; true when the File pull-down is
// back afterwards.
bool OpenSetupFile(SimFixture& fx, const std::string& name) {
  if (!fx.ChooseItem(MENU_FILE, 0)) return false;
  int row = -1;
  const bool listed = WaitUntil([&] {
    for (int r = 4; r < 24; ++r) {
      if (fx.Text(r, 31, static_cast<int>(name.size()) + 1) == name + " ") row = r;
    }
    return row >= 0;
  });
  if (!listed) return false;
  std::string keys;
  for (int r = 4; r < row; ++r) keys += " Down";
  if (!keys.empty()) fx.T().Keys(keys);
  if (!fx.WaitSelected(row, 31, 2)) return false;
  fx.T().Keys("Enter");
  return fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]);
}

// The title, the bar and the overview's two boxes are where they belong, nothing beyond column 79.
void ExpectScreenInItsFrames(SimFixture& fx) {
  const std::vector<std::string> rows = fx.T().Screen();
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(fx.Text(0, 19, 41), "TALVORINE INCORPORATED - KVT PC INTERFACE");
  EXPECT_EQ(fx.Text(1, 74, 6), " Quit ");
  for (int r = 3; r <= 23; ++r) {
    EXPECT_LE(CharCount(rows[r]), 80) << "row " << r;
    // The boxes' right and left edges and the zone table's column lines.
    for (int col : {31, 33, 36, 49, 58, 63, 68, 77}) {
      const std::string c = fx.Text(r, col, 1);
      EXPECT_NE(std::string("│┼├┤┬┴┌┐└┘").find(c), std::string::npos)
          << "row " << r << " col " << col << ": " << c;
    }
  }
  EXPECT_EQ(fx.Text(3, 33, 5), "┌─#┬─");
  EXPECT_EQ(fx.Text(17, 2, 30), "├────── SYSTEM STATUS ───────┤");
  EXPECT_EQ(fx.Text(23, 2, 1), "└");
}

TEST(SetupFileFaults, OpenSetupOfBrokenFilesSurvivesEach) {
  SimFixture fx("cfgs");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  const std::string dir = fx.Dir() + "/";
  std::string shortFile = fx.SetupFileImage();
  ASSERT_EQ(shortFile.size(), 1870u);
  shortFile.replace(9, 13, std::string("SHORT FILE\0\0\0", 13));
  shortFile.resize(1869);
  WriteFile(dir + "empty.cfg", "");
  WriteFile(dir + "one.cfg", "A");
  WriteFile(dir + "short.cfg", shortFile);
  WriteFile(dir + "big.cfg", RandomBytes(5 * 1024 * 1024));
  ASSERT_EQ(mkdir((dir + "x.cfg").c_str(), 0755), 0);
  WriteFile(dir + "locked.cfg", "locked");
  ASSERT_EQ(chmod((dir + "locked.cfg").c_str(), 0), 0);  // unreadable, but not for root
  // Opens, but every read fails (address 0 of the reading process is not mapped).
  ASSERT_EQ(symlink("/proc/self/mem", (dir + "unreadable.cfg").c_str()), 0);

  // The directory is no setup file: it is not listed.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 0));
  ASSERT_TRUE(fx.T().WaitFor("empty.cfg", LONG_WAIT)) << fx.T().ScreenText();
  EXPECT_EQ(fx.T().ScreenText().find("x.cfg"), std::string::npos) << fx.T().ScreenText();
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));

  // Too short to hold the system block, or not to be read: the setup stays as it was.
  for (const char* name : {"empty.cfg", "one.cfg", "locked.cfg", "unreadable.cfg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(OpenSetupFile(fx, name)) << fx.T().ScreenText();
    EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ");
    EXPECT_EQ(fx.Text(4, 37, 12), "ENGINE ROOM ");
    ExpectScreenInItsFrames(fx);
  }
  // One byte short: the blocks it holds whole are taken.
  ASSERT_TRUE(OpenSetupFile(fx, "short.cfg")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 17, 12), "SHORT FILE  ");
  EXPECT_EQ(fx.Text(4, 37, 12), "ENGINE ROOM ");
  ExpectScreenInItsFrames(fx);
  // 5 MB of noise: its first 1870 bytes are taken as they are, and shown inside the frames.
  ASSERT_TRUE(OpenSetupFile(fx, "big.cfg")) << fx.T().ScreenText();
  EXPECT_NE(fx.Text(4, 17, 12), "SHORT FILE  ");
  ExpectScreenInItsFrames(fx);

  // A setup from an old DOS disk, its name in upper case: listed and read like any other.
  std::string upper = fx.SetupFileImage();
  upper.replace(9, 13, std::string("UPPER CASE\0\0\0", 13));
  WriteFile(dir + "OLD.CFG", upper);
  ASSERT_TRUE(OpenSetupFile(fx, "OLD.CFG")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 17, 12), "UPPER CASE  ");
  ExpectScreenInItsFrames(fx);

  // The program goes on: About and back.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 4));
  ASSERT_TRUE(fx.WaitForText(5, 33, "KVT PC INTERFACE"));
  fx.T().Keys("Space");
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  EXPECT_TRUE(fx.T().Alive());
}

}  // namespace
