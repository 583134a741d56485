/*
 * Checks the reading of a directory and the list window that shows it. ScanDirectory writes full
 * paths into a store the caller gives and points a table at them; DirectoryView shows the bare
 * names, waits for keys, and returns 1 with the chosen name, or 0 when nothing was chosen. The
 * host decides the order of the files, so expected names come from reading the same directory, not
 * from sorting. Keys and checks are queued before the view is called, since it returns only after
 * a choice, Escape or a notice.
 */
#include "files/directory_view.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/files_test_support.h"

namespace {

using namespace files_test;

class DirectoryViewTest : public FilesTest {
 protected:
  // Files f000.cfg, f001.cfg, … in the temporary directory.
  void MakeFiles(int count, const char* extension = ".cfg") {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%03d%s", i, extension);
      WriteFile(dir_ / name, "x");
    }
  }
  // The ordinary, visible ".cfg" files (any case) in the order the directory gives them.
  std::vector<std::string> DirectoryOrder() const {
    // Reads with readdir itself, not through ScanDirectory, so that the scan is held against an
    // independent list. The order stays comparable only while no file is added or removed in
    // between.
    std::vector<std::string> names;
    DIR* d = opendir(dir_.path().c_str());
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat st;
      // The dot test also drops "." and "..". stat follows links, so a link to an ordinary file
      // counts, while directories and pipes do not.
      if (name[0] == '.' || stat((dir_ / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
      // tolower takes no negative values (but EOF), which a plain char above 0x7F can have.
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".cfg") names.push_back(name);
    }
    closedir(d);
    return names;
  }
  std::string Pattern() const { return dir_ / "*.cfg"; }
  // The item texts of the list's visible rows (at column left + 1).
  static std::string Item(int row, int left, size_t length) {
    return Text(row, left + 1, static_cast<int>(length));
  }
};

TEST_F(DirectoryViewTest, ScanListsOrdinaryFilesInDirectoryOrder) {
  MakeFiles(120);
  // Of these five only SITE.CFG belongs in the list, which makes 120 + 1 = 121; the others have
  // the wrong extension or a hidden name, or are no ordinary files.
  WriteFile(dir_ / "SITE.CFG", "x");
  WriteFile(dir_ / "notes.txt", "x");
  WriteFile(dir_ / ".hidden.cfg", "x");
  mkdir((dir_ / "sub.cfg").c_str(), 0755);
  mkfifo((dir_ / "pipe.cfg").c_str(), 0644);
  const std::vector<std::string> order = DirectoryOrder();
  ASSERT_EQ(order.size(), 121u);

  std::vector<char> store(DIRECTORY_STORE_SIZE);
  char* table[DIRECTORY_MAX_NAMES];
  // With 30 skipped, 121 - 30 = 91 are left. For the small store: the pattern ends in "*.cfg", 5
  // characters, and an entry in a name of 8 with its closing zero, 9, so pattern length + 4 is
  // exactly one entry.
  const struct Case {
    int maxCount, skip;
    size_t storeSize;
    int found;
  } cases[] = {
      {100, 0, DIRECTORY_STORE_SIZE, 100},     {100, 5, DIRECTORY_STORE_SIZE, 100},
      {100, 30, DIRECTORY_STORE_SIZE, 91},     {3, 0, DIRECTORY_STORE_SIZE, 3},
      {100, 0, 2 * (Pattern().size() + 4), 2},  // two entries fit whole, the third not at all
  };
  const std::string prefix = dir_.path() + "/";
  for (const Case& c : cases) {
    // -1 is no possible count, so a result left unwritten fails the check.
    int found = -1;
    ScanDirectory(Pattern().c_str(), c.maxCount, c.skip, table, store.data(), c.storeSize, &found);
    ASSERT_EQ(found, c.found) << c.maxCount << " " << c.skip << " " << c.storeSize;
    for (int i = 0; i < found; ++i) {
      EXPECT_EQ(table[i], prefix + order[static_cast<size_t>(c.skip + i)]) << i;
    }
  }
  int found = -1;
  ScanDirectory((dir_ / "nodir/*.cfg").c_str(), 100, 0, table, store.data(), store.size(), &found);
  EXPECT_EQ(found, 0);
}

TEST_F(DirectoryViewTest, ListRowsAndScrolling) {
  // 15 steps down in 15 rows reach item 15, one past the last row, so the list then starts at item
  // 1. End on 40 files gives 39, and 39 - 14 = 25 on the first row; of 120 files only 100 are
  // read, so it gives 99 and 85.
  const struct Case {
    int files;
    int rows;
    std::vector<uint8_t> keys;  // scan codes typed before Enter
    int chosen;                 // index in directory order
    int firstShown;             // item on the first row when Enter is pressed
  } cases[] = {
      {7, 7, {}, 0, 0},
      {7, 7, {pc::SCAN_DOWN, pc::SCAN_DOWN}, 2, 0},
      {40, 15, std::vector<uint8_t>(15, pc::SCAN_DOWN), 15, 1},
      {40, 15, {pc::SCAN_END}, 39, 25},
      {120, 15, {pc::SCAN_END}, 99, 85},
  };
  constexpr int kTop = 3, kLeft = 30;
  for (const Case& c : cases) {
    TempDir fresh;
    UsePath("", fresh.path() + "/");
    // Names run from n100 to at most n219, four characters each, which is the width Item reads
    // below.
    for (int i = 0; i < c.files; ++i) WriteFile(fresh / ("n" + std::to_string(100 + i)), "x");
    std::vector<std::string> order;
    std::vector<char> store(DIRECTORY_STORE_SIZE);
    char* table[DIRECTORY_MAX_NAMES];
    int found = 0;
    ScanDirectory(BuildPath("*.*", ""), 100, 0, table, store.data(), store.size(), &found);
    // Skips the directory and its "/", since the view shows and returns bare names.
    for (int i = 0; i < found; ++i) order.push_back(table[i] + fresh.path().size() + 1);
    ASSERT_EQ(order.size(), static_cast<size_t>(std::min(c.files, 100)));
    probe::Start();
    probe::At(100, [&] {
      EXPECT_EQ(Item(kTop + 1, kLeft, 4), order[0]) << c.files;
      EXPECT_EQ(Item(kTop + c.rows, kLeft, 4), order[static_cast<size_t>(c.rows - 1)]);
      EXPECT_EQ(Char(kTop + c.rows + 1, kLeft), 0xC0) << "bottom frame after " << c.rows;
    });
    // The keys are 10 ms apart, so even 15 of them are in by 340, before the check at 600.
    for (size_t k = 0; k < c.keys.size(); ++k) probe::TypeExtended(200 + 10 * k, c.keys[k]);
    probe::At(600, [&] {
      EXPECT_EQ(Item(kTop + 1, kLeft, 4), order[static_cast<size_t>(c.firstShown)]) << c.files;
    });
    probe::Type(700, "\r");
    char chosen[DIRECTORY_NAME_SIZE] = {};
    const std::string pattern = BuildPath("*.*", "");
    EXPECT_EQ(DirectoryView(kTop, kLeft, pattern.c_str(), chosen), 1);
    EXPECT_EQ(chosen, order[static_cast<size_t>(c.chosen)]) << c.files;
    EXPECT_EQ(probe::Pending(), 0);
  }
}

TEST_F(DirectoryViewTest, TitleIsThePatternOrItsEnd) {
  // Relative patterns keep the title lengths independent of where the temporary directory lies.
  WorkingDirectory cwd(dir_.path());
  const struct {
    std::string subdirectory;  // the pattern is "./" + subdirectory + "/*.cfg"
    std::string title;
  } cases[] = {
      {"abcdefghijklmnopq", "./abcdefghijklmnopq/*.cfg"},         // 25 characters
      {"abcdefghijklmnopqrstuvwxy", "hijklmnopqrstuvwxy/*.cfg"},  // 33: the last 24
  };
  for (const auto& c : cases) {
    mkdir(c.subdirectory.c_str(), 0755);
    WriteFile(c.subdirectory + "/a.cfg", "x");
    const std::string pattern = "./" + c.subdirectory + "/*.cfg";
    probe::Start();
    probe::At(100, [&] {
      EXPECT_NE(Row(3).find(c.title), std::string::npos) << Row(3);
      // For the cut title, the pattern's last 25 characters must not appear: 33 - 24 - 1 = 8, the
      // suffix that starts at "g".
      if (c.title.size() < pattern.size()) {
        EXPECT_EQ(Row(3).find(pattern.substr(pattern.size() - c.title.size() - 1)),
                  std::string::npos)
            << "no more than the title";
      }
    });
    probe::Type(200, "\x1b");
    char chosen[DIRECTORY_NAME_SIZE];
    EXPECT_EQ(DirectoryView(3, 30, pattern.c_str(), chosen), 0) << "Escape";
  }
  EXPECT_EQ(cases[0].title.size(), 25u);
  EXPECT_EQ(("./" + cases[1].subdirectory + "/*.cfg").size(), 33u);
}

TEST_F(DirectoryViewTest, ALongNameIsChosenWholeAndTheListStaysOnTheScreen) {
  const std::string name = std::string(70, 'L') + ".cfg";
  WriteFile(dir_ / name, "x");
  // One file makes a list of rows 3 to 5, so row 6 has to stay as it is here.
  const std::string nextRow = Row(6);
  probe::At(100, [&] {
    EXPECT_EQ(Text(4, 31, 48), name.substr(0, 48)) << "cut at the screen's edge";
    EXPECT_EQ(Char(4, 79), kBoxV) << "the frame on the last column";
    EXPECT_EQ(Row(6), nextRow) << "nothing runs on to the row after the list";
  });
  probe::Type(200, "\r");
  char chosen[DIRECTORY_NAME_SIZE];
  ASSERT_EQ(DirectoryView(3, 30, Pattern().c_str(), chosen), 1);
  EXPECT_EQ(chosen, name);
}

TEST_F(DirectoryViewTest, NoFilesNoticeThenTheOverviewAgain) {
  WriteFile(dir_ / "notes.txt", "x");
  mkdir((dir_ / "sub.cfg").c_str(), 0755);
  WriteFile(dir_ / ".hidden.cfg", "x");
  const DeviceBlocks image = DeviceImage;
  const std::string before = Screen();
  for (const std::string& pattern :
       {Pattern(), dir_ / "nodir/*.cfg", "D:" + dir_.path() + "/*.cfg"}) {
    // Made anew in each round, as its times count from its construction; the notice only waits,
    // and probe's checks would not run then.
    TimedChecks checks;
    const uint32_t tones = pc::TonesSounded();
    checks.At(500, [&] {
      EXPECT_EQ(Text(4, 31, 16), " No files found ") << pattern;
      EXPECT_EQ(Attr(4, 31), kScreenAttr);
      EXPECT_EQ(Attr(3, 30), kAlertFrameAttr);
      EXPECT_EQ(Char(5, 47), 0xD9) << "the notice is 18 columns wide";
    });
    char chosen[DIRECTORY_NAME_SIZE];
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(DirectoryView(3, 30, pattern.c_str(), chosen), 0);
    EXPECT_GE(pc::NowMs() - start, 2000u) << "shown for 2 seconds";
    EXPECT_EQ(pc::TonesSounded(), tones + 1);
    EXPECT_EQ(checks.Pending(), 0);
    EXPECT_EQ(Screen(), before) << pattern;
  }
  EXPECT_EQ(std::memcmp(&image, &DeviceImage, sizeof image), 0) << "the data is unchanged";
}

TEST_F(DirectoryViewTest, NoMemoryForTheNames) {
  MakeFiles(3);
  const std::string before = Screen();
  // Set after the files are made and the screen is copied; TearDown turns the faults off again.
  FailAllocations(1, false);
  TimedChecks checks;
  checks.At(1000, [] {
    EXPECT_EQ(Text(5, 26, 23), " INSUFFICIENT MEMORY ! ");
    EXPECT_EQ(Attr(4, 25), kScreenAttr);
  });
  const uint32_t tones = pc::TonesSounded();
  char chosen[DIRECTORY_NAME_SIZE];
  EXPECT_EQ(DirectoryView(3, 30, Pattern().c_str(), chosen), 0);
  EXPECT_EQ(pc::TonesSounded(), tones + 1);
  EXPECT_EQ(checks.Pending(), 0);
  EXPECT_EQ(Screen(), before);
}

TEST_F(DirectoryViewTest, DirectoryCommandListsEveryFile) {
  WorkingDirectory cwd(dir_.path());
  UsePath("", "./");
  WriteFile("a.cfg", "x");
  WriteFile("b.txt", "x");
  WriteFile("noext", "x");
  std::string rows;
  probe::At(500, [&] {
    EXPECT_NE(Row(3).find("./*.*"), std::string::npos) << Row(3);
    // Copied now, while the list is on the screen, and searched after the command returns, because
    // the three names can stand in any order.
    rows = Text(4, 4, 5) + Text(5, 4, 5) + Text(6, 4, 5);
    EXPECT_EQ(Char(7, 3), 0xC0) << "3 rows";
  });
  probe::Type(600, "\x1b");
  DirectoryCommand();
  EXPECT_EQ(probe::Pending(), 0);
  for (const char* name : {"a.cfg", "b.txt", "noext"}) {
    EXPECT_NE(rows.find(name), std::string::npos) << name << " in " << rows;
  }
  EXPECT_EQ(PendingKeys(), "f");
}

}  // namespace
