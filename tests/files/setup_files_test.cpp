#include "files/setup_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/files_test_support.h"
#include "pc/host/speaker.h"

namespace {

using namespace files_test;

constexpr const char* kOverwriteLine = "  FILE EXISTS, OVERWRITE ?";
constexpr const char* kDiskErrorLine = "    DISK ERROR, CONTINUE ?";

class SetupFilesTest : public FilesTest {
 protected:
  static std::string QuestionLine() { return Text(5, 25, 26); }
  static std::string ImageNow() { return ImageBytes(DeviceImage); }
  // Answers a series of disk-error questions, checking that each one is on the screen first.
  static void AnswerDiskErrors(const std::string& answers, uint64_t from) {
    for (size_t i = 0; i < answers.size(); ++i) {
      const uint64_t t = from + 1000 * i;
      probe::At(t, [i] { EXPECT_EQ(QuestionLine(), kDiskErrorLine) << "question " << i + 1; });
      probe::Type(t + 100, std::string(1, answers[i]));
    }
  }
};

TEST_F(SetupFilesTest, SaveRightAfterStartUpWritesTheInitialImage) {
  const std::string before = Screen();
  probe::At(300, [] {
    EXPECT_EQ(Text(4, 26, 24), "Save current config as >");
    EXPECT_EQ(Attr(4, 26), kWindowAttr);
    EXPECT_EQ(Char(3, 25), 0xDA);
    EXPECT_EQ(Char(5, 60), 0xD9);
    EXPECT_EQ(Text(4, 51, 8), "        ");
    EXPECT_EQ(Attr(4, 51), kFieldAttr);
    EXPECT_EQ(Attr(4, 58), kFieldAttr);
    EXPECT_EQ(Attr(4, 59), kWindowAttr) << "an 8-character field";
    EXPECT_EQ(pc::headless::CursorCol(), 51);
    EXPECT_TRUE(pc::headless::CursorVisible());
  });
  probe::At(450, [] { EXPECT_EQ(Text(4, 51, 8), "site    "); });
  probe::Type(400, "site");
  probe::Type(500, "\r");
  SaveSetupCommand();
  EXPECT_EQ(probe::Pending(), 0);
  const std::string saved = ReadFile(dir_ / "site.cfg");
  ASSERT_EQ(saved.size(), 1870u);
  EXPECT_EQ(saved.substr(9, 12), "KPW700 TAG  ");
  DeviceBlocks startUp = StartUpImage();
  EXPECT_EQ(saved, ImageBytes(startUp));
  EXPECT_EQ(ModeOf(dir_ / "site.cfg") & 0600, 0600u);
  EXPECT_EQ(Screen(), before) << "the window is gone";
  EXPECT_FALSE(pc::headless::CursorVisible());
  EXPECT_EQ(PendingKeys(), "f");
}

TEST_F(SetupFilesTest, TypedNames) {
  const struct {
    std::string keys;
    std::vector<std::string> files;
  } cases[] = {
      {" s i te \r", {"site.cfg"}},
      {"a b\r", {"ab.cfg"}},
      {"SITE\r", {"SITE.cfg"}},
      {"   \r\x1b", {}},  // blanks alone would make the hidden ".cfg": asked again
      {"   \rsite\r", {"site.cfg"}},
      {"\r", {}},
      {"site\x1b", {}},
      {"abcdefghij\r", {"abcdefgh.cfg"}},  // the field takes 8 characters
      {"caf\x82\r", {"caf\xC3\xA9.cfg"}},  // "café" on the disk in UTF-8
  };
  for (const auto& c : cases) {
    TempDir fresh;
    UsePath("", fresh.path() + "/");
    probe::Start();
    probe::Type(300, c.keys);
    SaveSetupCommand();
    EXPECT_EQ(Entries(fresh.path()), c.files) << c.keys;
    for (const std::string& name : c.files) {
      EXPECT_EQ(ReadFile(fresh / name).size(), 1870u) << name;
    }
    EXPECT_EQ(PendingKeys(), "f");
  }
}

// A name of blanks only is refused with the tone; the prompt stays open, its field empty, for
// another name.
TEST_F(SetupFilesTest, ANameOfBlanksOnlySoundsTheToneAndAsksAgain) {
  TempDir fresh;
  UsePath("", fresh.path() + "/");
  probe::Start();
  probe::Type(300, "   \r");
  uint32_t tones = 0;
  std::string prompt, field;
  probe::At(200, [&] { tones = pc::TonesSounded(); });
  probe::At(800, [&] {
    EXPECT_EQ(pc::TonesSounded(), tones + 1);
    EXPECT_TRUE(Entries(fresh.path()).empty()) << "nothing written";
    prompt = Text(4, 26, 24);
    field = Text(4, 51, 8);
  });
  probe::Type(900, "site\r");
  SaveSetupCommand();
  EXPECT_EQ(prompt, "Save current config as >");
  EXPECT_EQ(field, std::string(8, ' '));
  EXPECT_EQ(Entries(fresh.path()), std::vector<std::string>{"site.cfg"});
  EXPECT_EQ(PendingKeys(), "f");
}

TEST_F(SetupFilesTest, OverwriteOnlyAfterYes) {
  const std::string old = "an old setup file, not 1870 bytes";
  const struct {
    const char* answer;
    bool replaced;
  } cases[] = {{"n", false}, {"\r", true}, {"y", true}, {"\t\r", false}};
  for (const auto& c : cases) {
    WriteFile(dir_ / "site.cfg", old);
    chmod((dir_ / "site.cfg").c_str(), 0600);
    probe::Start();
    probe::At(900, [] {
      EXPECT_EQ(QuestionLine(), kOverwriteLine);
      EXPECT_EQ(Text(7, 25, 28), " change file name to prevent");
      EXPECT_EQ(Text(8, 25, 27), "  overwriting existing file");
      EXPECT_EQ(Attr(5, 25), kScreenAttr);
    });
    probe::Type(300, "site\r");
    probe::Type(1000, c.answer);
    SaveSetupCommand();
    EXPECT_EQ(probe::Pending(), 0);
    const std::string now = ReadFile(dir_ / "site.cfg");
    if (c.replaced) {
      EXPECT_EQ(now, ImageNow()) << c.answer;
      EXPECT_EQ(ModeOf(dir_ / "site.cfg"), 0600u) << "the old file's permissions";
    } else {
      EXPECT_EQ(now, old) << "left byte for byte after " << c.answer;
    }
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"});
    PendingKeys();
  }
}

// Every failure to create or write the file asks whether to go on; NO leaves what was there.
TEST_F(SetupFilesTest, DiskErrorQuestion) {
  const std::string old = "old file";
  const struct Case {
    const char* what;
    std::function<void(const TempDir&)> arrange;
    std::string answers;  // to the disk-error questions, in turn
    bool saved;
    std::vector<std::string> entries;  // of the directory afterwards: no temporary file
  } cases[] = {
      {"directory under a regular file",
       [](const TempDir& d) {
         WriteFile(d / "plain", "x");
         UsePath("", d / "plain/");
       },
       "n",
       false,
       {"plain", "site.cfg"}},
      {"a drive the host does not have",
       [](const TempDir&) { UsePath("D:", "/"); },
       "n",
       false,
       {"site.cfg"}},
      {"read-only medium, asked twice",
       [](const TempDir&) { pc::FailFileStep(pc::FILE_STEP_CREATE, EROFS, 5); },
       "yn",
       false,
       {"site.cfg"}},
      {"disk full during the writes",
       [](const TempDir&) { pc::LimitDiskSpace(1000); },
       "n",
       false,
       {"site.cfg"}},
      {"stopped between write and rename",
       [](const TempDir&) { pc::FailFileStep(pc::FILE_STEP_RENAME, EIO); },
       "n",
       false,
       {"site.cfg"}},
      {"full disk, then room made and YES",
       [](const TempDir&) { pc::LimitDiskSpace(1000); },
       "y",
       true,
       {"site.cfg"}},
  };
  for (const Case& c : cases) {
    TempDir fresh;
    WriteFile(fresh / "site.cfg", old);
    UsePath("", fresh.path() + "/");
    pc::ClearFileFaults();
    c.arrange(fresh);
    const bool overwriting = std::string(CurrentPath.directory) == fresh.path() + "/";
    probe::Start();
    if (overwriting) probe::Type(100, "y");
    if (c.saved) probe::At(900, [] { pc::ClearFileFaults(); });
    AnswerDiskErrors(c.answers, 1000);
    EXPECT_EQ(SaveSetupFile("site"), c.saved ? 1 : 0) << c.what;
    EXPECT_EQ(probe::Pending(), 0) << c.what << ": every question was asked";
    EXPECT_EQ(ReadFile(fresh / "site.cfg"), c.saved ? ImageNow() : old) << c.what;
    EXPECT_EQ(Entries(fresh.path()), c.entries) << c.what;
    EXPECT_EQ(PendingKeys(), "") << c.what << ": no answer left over";
  }
}

TEST_F(SetupFilesTest, ReadOnlyDirectoryAsksAndNoEndsIt) {
  const std::string locked = dir_ / "locked";
  mkdir(locked.c_str(), 0755);
  WriteFile(locked + "/old.cfg", "old");
  chmod(locked.c_str(), 0555);
  for (const char* name : {"site", "old"}) {
    UsePath("", locked + "/");
    const int code = RunUnprivileged([name] {
      bool asked = false;
      probe::Start();
      if (std::strcmp(name, "old") == 0) probe::Type(100, "y");  // to the overwrite question
      probe::At(1000, [&asked] { asked = QuestionLine() == kDiskErrorLine; });
      probe::Type(1100, "n");
      const int saved = SaveSetupFile(name);
      return (saved != 0 ? 1 : 0) | (asked ? 0 : 2);
    });
    if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(code, 0) << name << ": 1 saved, 2 not asked";
    EXPECT_EQ(Entries(locked), std::vector<std::string>{"old.cfg"});
    EXPECT_EQ(ReadFile(locked + "/old.cfg"), "old");
  }
}

TEST_F(SetupFilesTest, AWritableFileInALockedDirectoryIsSavedWithoutADiskError) {
  const std::string locked = dir_ / "locked";
  mkdir(locked.c_str(), 0755);
  WriteFile(locked + "/shared.cfg", "old");
  chmod((locked + "/shared.cfg").c_str(), 0666);
  chmod(locked.c_str(), 0555);
  UsePath("", locked + "/");
  const int code = RunUnprivileged([] {
    bool asked = false;
    probe::Start();
    probe::Type(100, "y");  // to the overwrite question
    probe::At(1000, [&asked] { asked = QuestionLine() == kDiskErrorLine; });
    probe::Type(1100, "n");
    const int saved = SaveSetupFile("shared");
    return (saved == 1 ? 0 : 1) | (asked ? 2 : 0);
  });
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "1 not saved, 2 a disk-error question";
  EXPECT_EQ(ReadFile(locked + "/shared.cfg"), ImageNow());
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"shared.cfg"});
}

// Another user's link in a sticky directory anybody may write (as /tmp is): not followed, so the
// disk-error question comes and nothing is written through it.
TEST_F(SetupFilesTest, ALinkPlantedInAStickyDirectoryAsksAndWritesNothing) {
  const std::string sticky = dir_ / "tmp";
  mkdir(sticky.c_str(), 0755);
  WriteFile(dir_ / "victim", "victim");
  symlink((dir_ / "victim").c_str(), (sticky + "/site.cfg").c_str());
  if (lchown((sticky + "/site.cfg").c_str(), 65534, -1) != 0) {
    GTEST_SKIP() << "cannot give a link to another user";
  }
  chmod(sticky.c_str(), 01777);
  UsePath("", sticky + "/");
  probe::At(1000, [] { EXPECT_EQ(QuestionLine(), kDiskErrorLine); });
  probe::Type(1100, "n");
  EXPECT_EQ(SaveSetupFile("site"), 0);
  EXPECT_EQ(probe::Pending(), 0) << "the question was asked";
  EXPECT_EQ(ReadFile(dir_ / "victim"), "victim");
  EXPECT_EQ(Entries(sticky), std::vector<std::string>{"site.cfg"});
  EXPECT_EQ(PendingKeys(), "");
}

TEST_F(SetupFilesTest, SavesInARelativeDirectory) {
  WorkingDirectory cwd(dir_.path());
  mkdir("DATA", 0755);
  UsePath("", "DATA/");
  EXPECT_EQ(SaveSetupFile("x"), 1);
  EXPECT_EQ(ReadFile(dir_ / "DATA/x.cfg"), ImageNow());
}

TEST_F(SetupFilesTest, OpenSetupListsSetupFilesAndLoadsTheChosenOne) {
  const std::string chosen = PatternBytes(1870);
  WriteFile(dir_ / "a.cfg", std::string(1870, '\0'));
  WriteFile(dir_ / "SITE.CFG", chosen);
  WriteFile(dir_ / "notes.txt", "x");
  WriteFile(dir_ / "cfg", "x");
  WriteFile(dir_ / ".hidden.cfg", "x");
  mkdir((dir_ / "sub.cfg").c_str(), 0755);
  probe::At(600, [] {
    const std::string rows = Text(4, 31, 8) + "|" + Text(5, 31, 8);
    EXPECT_TRUE(rows == "a.cfg   |SITE.CFG" || rows == "SITE.CFG|a.cfg   ") << rows;
    EXPECT_EQ(Char(6, 30), 0xC0) << "two rows";
  });
  probe::Type(700, "s");  // SITE.CFG's letter
  OpenSetupCommand();
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(ImageNow(), chosen);
  EXPECT_EQ(PendingKeys(), "f");
}

// Host names in the list as code page 437 shows them ("?" for what it lacks), and the file picked
// is the one loaded.
TEST_F(SetupFilesTest, OpenSetupListsHostNamesInTheCodePageAndLoadsThem) {
  const struct {
    std::string host;
    std::string shown;
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9.cfg", "\x82t\x82.cfg   "},   // "été.cfg"
      {"\xE6\x97\xA5\xE6\x9C\xAC.cfg", "??.cfg    "},  // Japanese
  };
  const std::string chosen = PatternBytes(1870);
  for (const auto& c : cases) {
    TempDir fresh;
    UsePath("", fresh.path() + "/");
    WriteFile(fresh / c.host, chosen);
    DeviceImage = StartUpImage();
    probe::Start();
    probe::At(600, [&] { EXPECT_EQ(Text(4, 31, 10), c.shown); });
    probe::Type(700, "\r");
    OpenSetupCommand();
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_EQ(ImageNow(), chosen) << c.host;
    EXPECT_EQ(PendingKeys(), "f");
  }
}

TEST_F(SetupFilesTest, A54ByteFileReplacesOnlySystemParams) {
  SystemParams system = InitialSystemParams();
  system.setLocation("NEW PLACE   ");
  system.setNodeAddress(7);
  WriteFile(dir_ / "short.cfg", std::string(reinterpret_cast<const char*>(system.bytes), 54));
  const DeviceBlocks before = DeviceImage;
  probe::Type(600, "\r");
  OpenSetupCommand();
  EXPECT_EQ(std::memcmp(DeviceImage.system.bytes, system.bytes, 54), 0);
  DeviceBlocks expected = before;
  expected.system = system;
  EXPECT_EQ(std::memcmp(&DeviceImage, &expected, sizeof expected), 0) << "nothing else changed";
  const std::string shown = Screen();
  DrawSystemValues();
  DrawStatusValues();
  DrawZoneTable();
  EXPECT_EQ(Screen(), shown) << "the overview shows the loaded image";
  PendingKeys();
}

TEST_F(SetupFilesTest, OpenSetupWithoutSetupFilesChangesNothing) {
  WriteFile(dir_ / "notes.txt", "x");
  const DeviceBlocks before = DeviceImage;
  TimedChecks checks;
  checks.At(900, [] { EXPECT_EQ(Text(4, 31, 16), " No files found "); });
  OpenSetupCommand();
  EXPECT_EQ(checks.Pending(), 0);
  EXPECT_EQ(std::memcmp(&DeviceImage, &before, sizeof before), 0);
  EXPECT_EQ(PendingKeys(), "f");
}

// Files of any size and kind: blocks in file order as far as the file reaches, the rest kept.
TEST_F(SetupFilesTest, LoadingOddFiles) {
  const std::string old = ImageNow();
  const std::string bytes = PatternBytes(5 * 1024 * 1024);
  const struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int result;
    size_t loaded;  // bytes of the image taken from the file
  } cases[] = {
      {"empty.cfg", [](const std::string& p) { WriteFile(p, ""); }, 0, 0},
      {"one.cfg", [&](const std::string& p) { WriteFile(p, bytes.substr(0, 1)); }, 0, 1},
      {"short.cfg", [&](const std::string& p) { WriteFile(p, bytes.substr(0, 1869)); }, 0, 1869},
      {"whole.cfg", [&](const std::string& p) { WriteFile(p, bytes.substr(0, 1870)); }, 0, 1870},
      {"huge.cfg", [&](const std::string& p) { WriteFile(p, bytes); }, 0, 1870},
      {"dir.cfg", [](const std::string& p) { mkdir(p.c_str(), 0755); }, pc::DOS_ACCESS_DENIED, 0},
      {"fifo.cfg", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, pc::DOS_ACCESS_DENIED, 0},
      {"missing.cfg", [](const std::string&) {}, pc::DOS_FILE_NOT_FOUND, 0},
      {"failing.cfg",
       [&](const std::string& p) {
         WriteFile(p, bytes.substr(0, 1870));
         pc::FailFileStep(pc::FILE_STEP_READ, EIO);
       },
       0x80 + pc::CRITICAL_READ_FAULT, 0},
  };
  for (const Case& c : cases) {
    DeviceImage = StartUpImage();
    const DeviceBlocks before = DeviceImage;
    c.make(dir_ / c.name);
    EXPECT_EQ(LoadSetupFile(c.name), c.result) << c.name;
    EXPECT_EQ(ImageNow(), bytes.substr(0, c.loaded) + old.substr(c.loaded)) << c.name;
    EXPECT_EQ(std::memcmp(&DeviceImage.alarmLog, &before.alarmLog, sizeof before.alarmLog), 0);
    EXPECT_EQ(std::memcmp(&DeviceImage.trendLog, &before.trendLog, sizeof before.trendLog), 0);
  }

  WriteFile(dir_ / "secret.cfg", bytes.substr(0, 1870));
  chmod((dir_ / "secret.cfg").c_str(), 0);
  DeviceImage = StartUpImage();
  const int code = RunUnprivileged([&old] {
    return LoadSetupFile("secret.cfg") == pc::DOS_ACCESS_DENIED && ImageNow() == old ? 0 : 1;
  });
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "an unreadable file is refused";
}

}  // namespace
