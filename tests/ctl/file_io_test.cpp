// kvtctl's files: host names as the file system takes them, what would be written told before
// any transfer, a planted link refused for reading as for writing, paths shown on one line.
#include "ctl/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ctl/exit_codes.h"
#include "pc/dos_files_test_support.h"

namespace {

using dos_files_test::ReadFile;
using dos_files_test::RunUnprivileged;
using dos_files_test::TempDir;
using dos_files_test::WriteFile;

// The code of call and what it wrote on standard error.
std::pair<int, std::string> Told(const std::function<int()>& call) {
  testing::internal::CaptureStderr();
  const int code = call();
  return {code, testing::internal::GetCapturedStderr()};
}

TEST(FileIo, HostNamesAreWrittenAndReadAsTheFileSystemTakesThem) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "łódź").c_str(), 0755), 0);
  for (const std::string name : {"łódź/site.cfg", "caf\xE9.cfg", "€ 100%.cfg", "?*.cfg"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    const auto [code, err] = Told([&] { return WriteWholeFile(path, "setup", 5, false); });
    EXPECT_EQ(code, EXIT_DONE) << err;
    EXPECT_EQ(ReadFile(path), "setup");
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, 100, &bytes), EXIT_DONE);
    EXPECT_EQ(bytes, "setup");
  }
}

TEST(FileIo, WhatWouldBeWrittenIsToldBeforeAnyTransfer) {
  TempDir dir;
  WriteFile(dir / "old.cfg", "old");
  WriteFile(dir / "locked.cfg", "old");
  chmod((dir / "locked.cfg").c_str(), 0444);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere.cfg", (dir / "dangling.cfg").c_str()), 0);
  const struct {
    std::string path;
    bool force;
    std::string reason;  // "" when it may be written
  } cases[] = {
      {dir / "new.cfg", false, ""},
      {dir / "old.cfg", false, "exists; --force replaces it"},
      {dir / "old.cfg", true, ""},
      {dir / "dangling.cfg", false, "exists; --force replaces it"},
      {dir / "dangling.cfg", true, ""},
      {dir / "locked.cfg", true, "is read-only"},
      {dir / "sub", false, "is a directory"},
      {dir / "sub", true, "is a directory"},
      {dir / "pipe", true, "is a FIFO (a named pipe), not a file"},
      {"/dev/null", true, "is a device, not a file"},
      {dir / "none/new.cfg", false, "No such file or directory"},
      {dir / "old.cfg/new.cfg", false, "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto [code, err] = Told([&] { return CheckFileMayBeWritten(c.path, c.force); });
    EXPECT_EQ(code, c.reason.empty() ? EXIT_DONE : EXIT_FILE);
    EXPECT_EQ(err, c.reason.empty() ? "" : "kvtctl: " + c.path + ": " + c.reason + "\n");
  }
  EXPECT_EQ(ReadFile(dir / "old.cfg"), "old");
}

TEST(FileIo, ADirectoryThisUserMayNotWriteIsToldBeforeAnyTransfer) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
  chmod((dir / "locked").c_str(), 0555);
  const std::string path = dir / "locked/new.cfg";
  testing::internal::CaptureStderr();
  const int code = RunUnprivileged([&] { return CheckFileMayBeWritten(path, true); });
  const std::string err = testing::internal::GetCapturedStderr();
  if (code == dos_files_test::kCannotDropPrivileges)
    GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, EXIT_FILE);
  EXPECT_EQ(err, "kvtctl: " + path + ": cannot make a file in " + (dir / "locked") +
                     ": Permission denied\n");
}

// Another user's link in a sticky directory that anybody may write leads no read and no write.
TEST(FileIo, APlantedLinkIsRefusedForReadingAsForWriting) {
  TempDir dir;
  const std::string sticky = dir / "tmp";
  ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
  chmod(sticky.c_str(), 01777);
  WriteFile(dir / "victim.cfg", "victim");
  const std::string link = sticky + "/site.cfg";
  ASSERT_EQ(symlink((dir / "victim.cfg").c_str(), link.c_str()), 0);
  if (lchown(link.c_str(), 65534, -1) != 0 || geteuid() == 65534) {
    GTEST_SKIP() << "cannot give a link to another user";
  }
  const std::string reason =
      "kvtctl: " + link +
      ": a symbolic link of another user in a directory that anybody may write; not followed\n";
  std::string bytes;
  EXPECT_EQ(Told([&] { return ReadWholeFile(link, 100, &bytes); }),
            std::make_pair(EXIT_FILE, reason));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(Told([&] { return CheckFileMayBeWritten(link, true); }),
            std::make_pair(EXIT_FILE, reason));
  EXPECT_EQ(Told([&] { return WriteWholeFile(link, "new", 3, true); }),
            std::make_pair(EXIT_FILE, reason));
  EXPECT_EQ(ReadFile(dir / "victim.cfg"), "victim");
  // The user's own link there is followed.
  ASSERT_EQ(lchown(link.c_str(), geteuid(), -1), 0);
  EXPECT_EQ(ReadWholeFile(link, 100, &bytes), EXIT_DONE);
  EXPECT_EQ(bytes, "victim");
}

TEST(FileIo, APathIsShownOnOneLineWithItsControlCharactersEscaped) {
  TempDir dir;
  const std::string path = dir / "a\nb\033[2J/x.cfg";
  std::string bytes;
  EXPECT_EQ(Told([&] { return ReadWholeFile(path, 100, &bytes); }),
            std::make_pair(EXIT_FILE, "kvtctl: " + dir.path() +
                                          "/a\\nb\\x1b[2J/x.cfg: No such file or directory\n"));
  EXPECT_EQ(Told([&] { return CheckFileMayBeWritten(path, false); }).second,
            "kvtctl: " + dir.path() + "/a\\nb\\x1b[2J/x.cfg: No such file or directory\n");
}

}  // namespace
