// The one whole-file writer, by both its names: kvt's (paths in code page 437) and kvtctl's (host
// paths as they are). Each replaces a file only when the whole new one is on the disk, writes in
// place where the directory takes no temporary file, and refuses a planted link; only kvt's goes
// through the code page 437 names.
#include "pc/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "hooks/file_faults.h"
#include "pc/dos_files.h"
#include "pc/dos_files_test_support.h"
#include "support/test_machine.h"

namespace {

using namespace dos_files_test;
using namespace pc;

struct Writer {
  const char* name;
  int (*write)(const char* path, const void* bytes, size_t size);
};

const Writer kWriters[] = {
    {"code page 437 names", WriteWholeFile},
    {"host names", WriteWholeHostFile},
};

class WholeFileTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ClearFileFaults();
  }
  void TearDown() override {
    ClearFileFaults();
    EXPECT_EQ(OpenFileCount(), 0) << "every handle is given back";
    HeadlessTest::TearDown();
  }

  static int Write(const Writer& writer, const std::string& path, const std::string& bytes) {
    return writer.write(path.c_str(), bytes.data(), bytes.size());
  }

  TempDir dir_;
};

TEST_F(WholeFileTest, TheFileIsReplacedOnlyWhenTheWholeNewOneIsWritten) {
  const struct Case {
    const char* what;
    FileStep step;  // the step that fails, FILE_STEP_COUNT for none
    int error;
    long long space;  // LimitDiskSpace, -1 none
    int result;
    const char* contents;  // of the file afterwards
  } cases[] = {
      {"written", FILE_STEP_COUNT, 0, -1, DOS_OK, "0123456789"},
      {"the temporary file refused", FILE_STEP_CREATE, EMFILE, -1, DOS_TOO_MANY_OPEN_FILES,
       "old file"},
      {"a write fails", FILE_STEP_WRITE, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT, "old file"},
      {"the disk fills", FILE_STEP_COUNT, 0, 4, 0x80 + CRITICAL_WRITE_FAULT, "old file"},
      {"the sync fails", FILE_STEP_SYNC, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT, "old file"},
      {"the rename fails", FILE_STEP_RENAME, EBUSY, -1, DOS_ACCESS_DENIED, "old file"},
  };
  const std::string path = dir_ / "site.cfg";
  for (const Writer& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      WriteFile(path, "old file");
      chmod(path.c_str(), 0600);
      ClearFileFaults();
      if (c.step != FILE_STEP_COUNT) FailFileStep(c.step, c.error);
      LimitDiskSpace(c.space);
      EXPECT_EQ(Write(writer, path, "0123456789"), c.result);
      EXPECT_EQ(ReadFile(path), c.contents);
      EXPECT_EQ(ModeOf(path), 0600u) << "the old file's permissions";
      EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"})
          << "no temporary file left";
    }
  }
}

// A writable file in a directory where this user may make no file is written in place: the same
// file, emptied and written.
TEST_F(WholeFileTest, AFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  const std::string path = dir_ / "site.cfg";
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    WriteFile(path, "a longer old file");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    FailFileStep(FILE_STEP_CREATE, EACCES);
    EXPECT_EQ(Write(writer, path, "0123456789"), DOS_OK);
    EXPECT_EQ(ReadFile(path), "0123456789");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";

    FailFileStep(FILE_STEP_CREATE, EACCES);
    EXPECT_EQ(Write(writer, dir_ / "new.cfg", "0123456789"), DOS_ACCESS_DENIED)
        << "a new file has nothing to write in place";
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"});
  }
}

// Another user's link in a sticky directory anybody may write (as /tmp is) leads no write.
TEST_F(WholeFileTest, APlantedLinkIsNotFollowed) {
  const std::string sticky = dir_ / "tmp";
  const std::string victim = dir_ / "victim";
  ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(symlink(victim.c_str(), (sticky + "/site.cfg").c_str()), 0);
  if (lchown((sticky + "/site.cfg").c_str(), 65534, -1) != 0) {
    GTEST_SKIP() << "cannot give a link to another user";
  }
  chmod(sticky.c_str(), 01777);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    WriteFile(victim, "victim");
    EXPECT_EQ(Write(writer, sticky + "/site.cfg", "planted"), DOS_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(victim), "victim");
    EXPECT_EQ(Entries(sticky), std::vector<std::string>{"site.cfg"}) << "the link stays alone";
  }
}

// kvt's names are code page 437 ("\x82" is "é") and a "?" stands for the one entry that shows as
// it; kvtctl's are the host's bytes as they are.
TEST_F(WholeFileTest, OnlyTheProgramsPathsGoThroughTheCodePageNames) {
  WriteFile(dir_ / "x\xE2\x82\xAC.cfg", "euro");  // shows as "x?.cfg"
  const struct Case {
    const char* what;
    const Writer& writer;
    const char* path;
    std::vector<std::string> entries;
    const char* written;  // the entry that holds the new bytes
  } cases[] = {
      {"code page 437 to UTF-8", kWriters[0], "caf\x82.cfg",
       {"caf\xC3\xA9.cfg", "x\xE2\x82\xAC.cfg"}, "caf\xC3\xA9.cfg"},
      {"a question mark for the entry that shows as it", kWriters[0], "x?.cfg",
       {"x\xE2\x82\xAC.cfg"}, "x\xE2\x82\xAC.cfg"},
      {"host bytes as they are", kWriters[1], "\xC5\x82\xC3\xB3""d\xC5\xBA.cfg",
       {"x\xE2\x82\xAC.cfg", "\xC5\x82\xC3\xB3""d\xC5\xBA.cfg"}, "\xC5\x82\xC3\xB3""d\xC5\xBA.cfg"},
      {"a question mark as it is", kWriters[1], "x?.cfg", {"x?.cfg", "x\xE2\x82\xAC.cfg"},
       "x?.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Write(c.writer, dir_ / c.path, "new"), DOS_OK);
    std::vector<std::string> expected = c.entries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir_.path()), expected);
    EXPECT_EQ(ReadFile(dir_ / c.written), "new");
    for (const std::string& entry : Entries(dir_.path())) {
      if (entry != "x\xE2\x82\xAC.cfg") std::remove((dir_ / entry).c_str());
    }
    WriteFile(dir_ / "x\xE2\x82\xAC.cfg", "euro");
  }
}

}  // namespace
