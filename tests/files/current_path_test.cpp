/*
 * Checks how the current path is taken from the working directory, joined with file names and
 * edited in the Path window. UsePath puts a known path into the global CurrentPath, the call under
 * test changes it, and the test reads its fields back. PathCommand returns only when a key ends
 * the window, so keys and screen checks are queued with probe first and run while it waits. The
 * "f" it leaves in the keyboard is read before the next round.
 */
#include "files/current_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/files_test_support.h"
#include "files/setup_files.h"

namespace {

using namespace files_test;

class CurrentPathTest : public FilesTest {};

TEST_F(CurrentPathTest, StartsFromTheWorkingDirectory) {
  const std::string base = dir_.path();
  // The names below are padded to a set length by unsigned subtraction, which a base longer than
  // 56 characters would wrap; the limit of 40 leaves at least 16 letters.
  if (base.size() > 40) GTEST_SKIP() << "the temporary directory's path is too long";
  // Directories whose path, with its "/", is 58 and 59 characters long.
  const std::string fits = base + "/" + std::string(57 - base.size() - 1, 'a');
  const std::string tooLong = base + "/" + std::string(58 - base.size() - 1, 'b');
  const std::string veryLong = tooLong + "/" + std::string(60, 'c');
  // tooLong has to be made before veryLong, which lies inside it.
  for (const std::string& d : {fits, tooLong, veryLong}) {
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
  }
  const struct {
    std::string cwd;
    std::string directory;
  } cases[] = {
      {base, base + "/"}, {fits, fits + "/"}, {tooLong, "./"}, {veryLong, "./"}, {"/", "/"},
  };
  for (const auto& c : cases) {
    WorkingDirectory cwd(c.cwd);
    // A junk path goes in first, so that a field InitCurrentPath left alone would show.
    UsePath("X:", "junk/");
    InitCurrentPath();
    EXPECT_STREQ(CurrentPath.drive, "") << c.cwd;
    EXPECT_EQ(CurrentPath.directory, c.directory) << c.cwd;
    EXPECT_EQ(CurrentPath.fullPath, c.directory) << c.cwd;
  }
  EXPECT_EQ(fits.size() + 1, 58u);
}

// A working directory whose name is not ASCII shows in code page 437, and the path as it shows,
// taken at start-up or typed back into the Path window, is where the files go.
TEST_F(CurrentPathTest, AccentedWorkingDirectoryShowsAndIsTypedBack) {
  const struct {
    std::string host;
    std::string shown;
  } cases[] = {
      {"caf\xC3\xA9", "caf\x82"},          // "café"
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},  // no code page 437 form
      {"caf\xE9", "caf?"},                 // Latin-1, not UTF-8
  };
  for (const auto& c : cases) {
    ASSERT_EQ(mkdir((dir_ / c.host).c_str(), 0755), 0);
    const std::string shown = dir_ / c.shown + "/";
    {
      WorkingDirectory cwd(dir_ / c.host);
      InitCurrentPath();
    }
    EXPECT_EQ(CurrentPath.directory, shown) << c.host;
    EXPECT_EQ(SaveSetupFile("start"), 1) << c.host;

    UsePath("", "/start/");
    probe::Start();
    // The field scrolls to keep the cursor after the text in view.
    probe::At(300, [&] { EXPECT_EQ(Text(4, 20, 23), shown.substr(shown.size() - 22) + " "); });
    // Seven backspaces empty the field of "/start/". They come at 10, the new path at 20, the
    // check of the scrolled field at 300 and Enter at 400, so the check sees the whole text typed.
    TypeBackspaces(10, 7);
    probe::Type(20, shown);
    probe::Type(400, "\r");
    PathCommand();
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_EQ(CurrentPath.directory, shown) << c.host;
    EXPECT_EQ(PendingKeys(), "f");
    EXPECT_EQ(SaveSetupFile("typed"), 1) << c.host;
    EXPECT_EQ(Entries(dir_ / c.host), (std::vector<std::string>{"start.cfg", "typed.cfg"}))
        << c.host;
  }
}

TEST_F(CurrentPathTest, BuildPathConcatenates) {
  UsePath("", "DATA/");
  EXPECT_STREQ(BuildPath("site", ".cfg"), "DATA/site.cfg");
  EXPECT_STREQ(CurrentPath.fullPath, "DATA/site.cfg");
  EXPECT_STREQ(BuildPath("*", ".cfg"), "DATA/*.cfg");
  EXPECT_STREQ(BuildPath("SITE.CFG", ""), "DATA/SITE.CFG");
  UsePath("D:", "/");
  EXPECT_STREQ(BuildPath("*.*", ""), "D:/*.*");
  UsePath("", "/" + std::string(63, 'd') + "/");
  const std::string longest(pc::DOS_NAME_SIZE - 1, 'n');
  EXPECT_EQ(BuildPath(longest.c_str(), ".cfg"), CurrentPath.directory + longest + ".cfg")
      << "a host name of any length fits with the longest directory";
  EXPECT_STREQ(BuildPath(std::string(400, 'n').c_str(), ".cfg"), "")
      << "what does not fit gives no path at all, never a cut one";
}

// Path command: the window, the field showing the current path, and what a typed path becomes.
TEST_F(CurrentPathTest, PathWindowShowsTheCurrentPath) {
  UsePath("", "/start/");
  const std::string before = Row(4);
  // Runs inside PathCommand, before the Escape at 400. The field covers columns 20 to 42, and the
  // cursor stands at 20 + 7 = 27, after the seven characters of "/start/".
  probe::At(300, [] {
    EXPECT_EQ(Text(4, 4, 16), " Current path = ");
    EXPECT_EQ(Attr(4, 4), kWindowAttr);
    EXPECT_EQ(Char(3, 3), 0xDA) << "single-line frame from (3, 3)";
    EXPECT_EQ(Char(5, 44), 0xD9) << "to (5, 44)";
    EXPECT_EQ(Text(4, 20, 23), "/start/                ");
    EXPECT_EQ(Attr(4, 20), kFieldAttr);
    EXPECT_EQ(Attr(4, 42), kFieldAttr);
    EXPECT_EQ(Attr(4, 43), kWindowAttr) << "the field is 23 columns";
    EXPECT_TRUE(pc::headless::CursorVisible());
    EXPECT_EQ(pc::headless::CursorCol(), 27) << "after the text";
  });
  probe::Type(400, "\x1b");
  PathCommand();
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(Row(4), before) << "the window is gone";
  EXPECT_FALSE(pc::headless::CursorVisible());
  EXPECT_STREQ(CurrentPath.directory, "/start/") << "Escape keeps the path";
  EXPECT_EQ(PendingKeys(), "f") << "the File menu opens again";
}

TEST_F(CurrentPathTest, TypedPaths) {
  const std::string max58(58, 'p');
  // A drive alone means its root, a missing "/" is added at the end, and a single character, like
  // Escape, leaves the path as it was.
  const struct Case {
    std::string typed;
    char end;  // Enter or Escape
    const char* drive;
    std::string directory;
  } cases[] = {
      {"D:", '\r', "D:", "/"},
      {"DATA", '\r', "", "DATA/"},
      {"A:/SETUPS/", '\r', "A:", "/SETUPS/"},
      {"/home/tech/setups", '\r', "", "/home/tech/setups/"},
      {"D:SETUPS", '\r', "D:", "SETUPS/"},
      {"/", '\r', "", "/start/"},
      {"x", '\r', "", "/start/"},
      {"", '\r', "", "/start/"},
      {"DATA", '\x1b', "", "/start/"},
      {max58, '\r', "", max58 + "/"},
  };
  for (const Case& c : cases) {
    // Each case starts from "/start/" again, since the one before may have changed it.
    UsePath("", "/start/");
    probe::Start();
    TypeBackspaces(10, 7);
    probe::Type(20, c.typed + c.end);
    PathCommand();
    EXPECT_STREQ(CurrentPath.drive, c.drive) << c.typed;
    EXPECT_EQ(CurrentPath.directory, c.directory) << c.typed;
    EXPECT_EQ(PendingKeys(), "f");
  }

  // The longest path, its "/" added, comes back unchanged through Enter.
  probe::Start();
  // Enter alone on a path of 59 characters: the field must hold all of it, and no second "/" may
  // be added.
  probe::Type(20, "\r");
  PathCommand();
  EXPECT_EQ(CurrentPath.directory, max58 + "/");
  PendingKeys();
}

}  // namespace
