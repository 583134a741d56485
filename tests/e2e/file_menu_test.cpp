// The File menu over a pty: setups saved and opened on disk, the path, the directory, About.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "sim_fixture.h"

namespace {

using namespace e2e;

constexpr size_t SETUP_FILE_SIZE = 1870;

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void Overwrite(const std::string& path, size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The directory view's title: the pattern, or its last 24 characters when it is longer than 25.
std::string ListTitle(const std::string& pattern) {
  return pattern.size() <= 25 ? pattern : pattern.substr(pattern.size() - 24);
}

TEST(FileMenu, SaveSetupWritesTheImageAndOpenSetupReadsItBack) {
  SimFixture fx("save");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ");
  // The colour scheme: title yellow on black, bar light cyan on blue with the selected title
  // yellow on magenta, the help black on light cyan, the overview yellow on blue.
  const struct {
    int row, col, fg, bg;
  } colours[] = {{0, 19, ANSI_YELLOW, ANSI_BLACK},  {1, 18, ANSI_LIGHT_CYAN, ANSI_BLUE},
                 {1, 2, ANSI_YELLOW, ANSI_MAGENTA}, {2, 1, ANSI_BLACK, ANSI_LIGHT_CYAN},
                 {4, 5, ANSI_YELLOW, ANSI_BLUE},    {4, 40, ANSI_YELLOW, ANSI_BLUE}};
  for (const auto& c : colours) {
    const Cell cell = fx.CellAt(c.row, c.col);
    EXPECT_EQ(cell.fg, c.fg) << c.row << "," << c.col;
    EXPECT_EQ(cell.bg, c.bg) << c.row << "," << c.col;
  }

  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >")) << fx.T().ScreenText();
  const Cell field = fx.CellAt(4, 51);
  EXPECT_EQ(field.fg, ANSI_YELLOW);
  EXPECT_EQ(field.bg, ANSI_BLACK);
  fx.T().Literal("my set");
  ASSERT_TRUE(fx.WaitForText(4, 51, "my set"));
  fx.T().Keys("Enter");
  const std::string path = fx.Dir() + "/myset.cfg";  // the blank removed, .cfg added
  ASSERT_TRUE(WaitUntil([&] { return FileSize(path) == static_cast<long>(SETUP_FILE_SIZE); }))
      << FileSize(path);
  // The File pull-down is open again with its first item.
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));

  // The file holds the blocks as the monitor sent them, in file order.
  const std::string file = ReadFile(path);
  EXPECT_EQ(file.substr(0, 54), fx.AnswerBlock(16));
  EXPECT_EQ(file.substr(54, 1248), fx.AnswerBlock(18));
  EXPECT_EQ(file.substr(1302, 174), fx.AnswerBlock(20));
  EXPECT_EQ(file.substr(1476, 302), fx.AnswerBlock(25));
  EXPECT_EQ(file.substr(1778, 82), fx.AnswerBlock(22));
  EXPECT_EQ(file.substr(9, 11), "NORTH PLANT");

  // Changed on disk, opened again: the overview shows the file's system and zone 1 locations.
  Overwrite(path, 9, std::string("E2E LOADED\0\0\0", 13));
  Overwrite(path, 54, std::string("LOADED ZONE\0\0", 13));
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 0));
  ASSERT_TRUE(fx.WaitForText(4, 31, "myset.cfg")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(3, 31, 24), ListTitle(fx.Dir() + "/*.cfg"));
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitForText(4, 17, "E2E LOADED  ")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 37, 12), "LOADED ZONE ");
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  EXPECT_TRUE(fx.T().Alive());
}

TEST(FileMenu, ANameTakesNeitherControlCharactersNorOnesWithoutAGlyph) {
  SimFixture fx("savename");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >")) << fx.T().ScreenText();
  // a Ctrl+N b Ctrl+A, then ő and € (no code page 437 glyph) and c: each refused, the rest kept.
  fx.T().Literal("a\016b\001\u0151\u20acc");
  ASSERT_TRUE(fx.WaitForText(4, 51, "abc")) << fx.T().ScreenText();
  fx.T().Keys("Enter");
  const std::string path = fx.Dir() + "/abc.cfg";
  ASSERT_TRUE(WaitUntil([&] { return FileSize(path) == static_cast<long>(SETUP_FILE_SIZE); }))
      << FileSize(path);
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
}

TEST(FileMenu, PathDirectoryAndAbout) {
  SimFixture fx("path");
  ASSERT_TRUE(fx.SimStarted());
  e2e::Run("mkdir " + ShellQuote(fx.Dir() + "/sub") + " && echo note > " +
           ShellQuote(fx.Dir() + "/sub/notes.txt"));
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  // Path: the current directory, longer than the field; End goes to its end (the editor opens
  // on the field's last cell), the typed name extends it, Enter adds the slash.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 2));
  ASSERT_TRUE(fx.WaitForText(4, 4, " Current path = ")) << fx.T().ScreenText();
  fx.T().Keys("End");
  ASSERT_TRUE(fx.T().WaitFor(fx.Dir().substr(fx.Dir().size() - 21) + "/ "));
  fx.T().Literal("sub");
  ASSERT_TRUE(fx.T().WaitFor("/sub"));
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));

  // Directory lists the new path's files under its pattern.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 3));
  ASSERT_TRUE(fx.WaitForText(4, 4, "notes.txt")) << fx.T().ScreenText();
  const std::string title = ListTitle(fx.Dir() + "/sub/*.*");
  EXPECT_EQ(fx.Text(3, 4, static_cast<int>(title.size())), title);
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));

  // Open Setup there: no .cfg file, the notice, nothing changed.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 0));
  ASSERT_TRUE(fx.T().WaitFor(" No files found ")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ");

  // Save Setup goes to the new path; a second save of the name asks before overwriting.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >"));
  fx.T().Literal("inSub");
  fx.T().Keys("Enter");
  const std::string saved = fx.Dir() + "/sub/inSub.cfg";
  ASSERT_TRUE(WaitUntil([&] { return FileSize(saved) == static_cast<long>(SETUP_FILE_SIZE); }));
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  Overwrite(saved, 0, "KEEP");
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >"));
  fx.T().Literal("inSub");
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.T().WaitFor("FILE EXISTS, OVERWRITE ?")) << fx.T().ScreenText();
  fx.T().Keys("n");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  EXPECT_EQ(ReadFile(saved).substr(0, 4), "KEEP");

  // About, and the File pull-down again after a key.
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 4));
  ASSERT_TRUE(fx.WaitForText(5, 33, "KVT PC INTERFACE")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(6, 33, 16), "- Version 1.52 -");
  EXPECT_EQ(fx.Text(7, 27, 29), "for KVT500 1.2X-1.5X firmware");
  EXPECT_EQ(fx.Text(15, 18, 35), "          -HIT ANY KEY TO CONTINUE-");
  fx.T().Keys("Space");
  ASSERT_TRUE(fx.T().WaitForGone("-HIT ANY KEY TO CONTINUE-", LONG_WAIT));
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
}

}  // namespace
