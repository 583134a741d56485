#include "pc/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hooks/file_faults.h"
#include "pc/dos_files_test_support.h"
#include "support/test_machine.h"

namespace {

using namespace dos_files_test;
using namespace pc;

class DosFilesTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ClearFileFaults();
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    ClearFileFaults();
    EXPECT_EQ(OpenFileCount(), 0) << "every handle is closed";
    HeadlessTest::TearDown();
  }

  // Creates, writes and closes; the first failing result (write or close), or 0.
  static int Save(const std::string& path, const std::string& bytes, size_t* written = nullptr) {
    FileHandle handle = 0;
    if (int error = CreateFile(path.c_str(), &handle)) return error;
    size_t count = 0;
    const int writeResult = WriteBytes(handle, bytes.size(), bytes.data(), &count);
    if (written) *written = count;
    const int closeResult = CloseFile(handle);
    return writeResult ? writeResult : closeResult;
  }

  // Opens, reads the whole file and closes: the open's result; the bytes in text.
  static int Load(const std::string& path, std::string* text) {
    text->clear();
    FileHandle handle = 0;
    if (int error = OpenFileRead(path.c_str(), &handle)) return error;
    char buffer[256];
    size_t count = 0;
    while (ReadBytes(handle, sizeof buffer, buffer, &count) == DOS_OK && count > 0) {
      text->append(buffer, count);
    }
    EXPECT_EQ(CloseFile(handle), DOS_OK);
    return DOS_OK;
  }

  TempDir dir_;
  mode_t oldMask_ = 0;
};

TEST_F(DosFilesTest, WriteThenReadBackRawBytes) {
  const std::string bytes("a\r\n\0b\x1a\xff", 7);
  const std::string path = dir_ / "site.cfg";
  ASSERT_EQ(Save(path, bytes), DOS_OK);
  EXPECT_EQ(ReadFile(path), bytes) << "no text translation";
  EXPECT_EQ(ModeOf(path), 0644u) << "a new file is 0644 under the umask";
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"}) << "no temporary left";

  FileHandle handle = 0;
  ASSERT_EQ(OpenFileRead(path.c_str(), &handle), DOS_OK);
  EXPECT_GE(handle, DOS_FIRST_HANDLE);
  char buffer[16] = {};
  size_t count = 0;
  EXPECT_EQ(ReadBytes(handle, 4, buffer, &count), DOS_OK);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(ReadBytes(handle, sizeof buffer, buffer + 4, &count), DOS_OK);
  EXPECT_EQ(count, 3u) << "fewer bytes only at the end";
  EXPECT_EQ(std::string(buffer, 7), bytes);
  EXPECT_EQ(ReadBytes(handle, 4, buffer, &count), DOS_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CloseFile(handle), DOS_OK);
}

TEST_F(DosFilesTest, ReplacingKeepsTheOldFileUntilCloseAndItsPermissions) {
  const std::string path = dir_ / "site.cfg";
  WriteFile(path, "old contents");
  chmod(path.c_str(), 0640);
  FileHandle handle = 0;
  ASSERT_EQ(CreateFile(path.c_str(), &handle), DOS_OK);
  size_t count = 0;
  ASSERT_EQ(WriteBytes(handle, 3, "new", &count), DOS_OK);
  EXPECT_EQ(ReadFile(path), "old contents") << "the old file stands until the new one is whole";
  EXPECT_EQ(Entries(dir_.path()).size(), 2u) << "the new one is written beside it";
  ASSERT_EQ(CloseFile(handle), DOS_OK);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"});

  // Through a symbolic link the file it names is replaced; the link stays.
  const std::string link = dir_ / "link.cfg";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(Save(link, "via link"), DOS_OK);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(path), "via link");
}

// A failure at any step of a save leaves the old file byte for byte and no temporary behind.
TEST_F(DosFilesTest, AFailingSaveLeavesTheOldFile) {
  const struct Case {
    const char* what;
    FileStep step;
    int error;
    long long space;  // LimitDiskSpace, −1 none
    int result;
    size_t written;
  } cases[] = {
      {"read-only medium at create", FILE_STEP_CREATE, EROFS, -1, 0x80 + CRITICAL_WRITE_PROTECTED,
       0},
      {"no room for a new file", FILE_STEP_CREATE, ENOSPC, -1, 0x80 + CRITICAL_WRITE_FAULT, 0},
      {"I/O error on write", FILE_STEP_WRITE, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT, 0},
      {"disk full in the middle: a short write", FILE_STEP_COUNT, 0, 5, 0x80 + CRITICAL_WRITE_FAULT,
       5},
      {"disk full at once", FILE_STEP_COUNT, 0, 0, 0x80 + CRITICAL_WRITE_FAULT, 0},
      {"sync fails", FILE_STEP_SYNC, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT, 10},
      {"rename fails (as if the program stopped before it)", FILE_STEP_RENAME, EIO, -1,
       0x80 + CRITICAL_WRITE_FAULT, 10},
      {"medium removed before the rename", FILE_STEP_RENAME, ENOMEDIUM, -1,
       0x80 + CRITICAL_DRIVE_NOT_READY, 10},
      {"permission refused at the rename", FILE_STEP_RENAME, EACCES, -1, DOS_ACCESS_DENIED, 10},
  };
  const std::string path = dir_ / "site.cfg";
  const std::string old = "the old file, intact";
  for (const Case& c : cases) {
    WriteFile(path, old);
    ClearFileFaults();
    if (c.step != FILE_STEP_COUNT) FailFileStep(c.step, c.error);
    LimitDiskSpace(c.space);
    size_t written = 99;
    EXPECT_EQ(Save(path, "0123456789", &written), c.result) << c.what;
    if (c.step != FILE_STEP_CREATE) {
      EXPECT_EQ(written, c.written) << c.what;
    }
    EXPECT_EQ(ReadFile(path), old) << c.what;
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"}) << c.what;
    EXPECT_EQ(OpenFileCount(), 0) << c.what;
  }
}

TEST_F(DosFilesTest, AfterAFailedWriteTheFileStaysSpoilt) {
  const std::string path = dir_ / "trend.txt";
  FileHandle handle = 0;
  ASSERT_EQ(CreateFile(path.c_str(), &handle), DOS_OK);
  size_t count = 0;
  FailFileStep(FILE_STEP_WRITE, EIO);
  EXPECT_EQ(WriteBytes(handle, 4, "line", &count), 0x80 + CRITICAL_WRITE_FAULT);
  EXPECT_EQ(WriteBytes(handle, 4, "more", &count), 0x80 + CRITICAL_WRITE_FAULT)
      << "a later write cannot mend a gap";
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CloseFile(handle), 0x80 + CRITICAL_WRITE_FAULT) << "close reports it too";
  EXPECT_FALSE(FileExists(path.c_str()));
  EXPECT_TRUE(Entries(dir_.path()).empty());
}

// The host's errno behind each failure, for a report in the system's words; 0 after a success
// and after a refusal of the file services' own.
TEST_F(DosFilesTest, TheHostsReasonOfTheLastFailure) {
  const std::string path = dir_ / "site.cfg";
  const struct Case {
    const char* what;
    FileStep step;
    int error;
  } cases[] = {
      {"no room for a new file", FILE_STEP_CREATE, ENOSPC},
      {"I/O error on write", FILE_STEP_WRITE, EIO},
      {"sync fails", FILE_STEP_SYNC, EIO},
      {"permission refused at the rename", FILE_STEP_RENAME, EACCES},
  };
  for (const Case& c : cases) {
    ClearFileFaults();
    FailFileStep(c.step, c.error);
    FileHandle handle = 0;
    int result = CreateFile(path.c_str(), &handle);
    if (result == DOS_OK) {
      size_t count = 0;
      result = WriteBytes(handle, 4, "data", &count);
      if (result != DOS_OK) {
        EXPECT_EQ(LastFileHostError(), c.error) << c.what;
        EXPECT_NE(WriteBytes(handle, 4, "more", &count), DOS_OK) << c.what;
        EXPECT_EQ(LastFileHostError(), c.error) << c.what << ": a later write";
      }
      result = CloseFile(handle);
    }
    EXPECT_NE(result, DOS_OK) << c.what;
    EXPECT_EQ(LastFileHostError(), c.error) << c.what;
  }
  ClearFileFaults();
  ASSERT_EQ(Save(path, "data"), DOS_OK);
  EXPECT_EQ(LastFileHostError(), 0) << "after a success";
  FileHandle handle = 0;
  EXPECT_EQ(CreateFile((dir_ / "none/site.cfg").c_str(), &handle), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(LastFileHostError(), ENOENT);
  EXPECT_EQ(CreateFile(dir_.path().c_str(), &handle), DOS_ACCESS_DENIED);
  EXPECT_EQ(LastFileHostError(), 0) << "a directory: the services' own refusal";
  EXPECT_EQ(OpenFileRead((dir_ / "missing.cfg").c_str(), &handle), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(LastFileHostError(), ENOENT);
}

TEST_F(DosFilesTest, DiscardingAFileBeingWrittenLeavesTheOldOne) {
  const std::string path = dir_ / "site.cfg";
  WriteFile(path, "old");
  FileHandle handle = 0;
  ASSERT_EQ(CreateFile(path.c_str(), &handle), DOS_OK);
  size_t count = 0;
  ASSERT_EQ(WriteBytes(handle, 3, "new", &count), DOS_OK);
  EXPECT_EQ(DiscardFile(handle), DOS_OK);
  EXPECT_EQ(DiscardFile(handle), DOS_INVALID_HANDLE);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"});
  ASSERT_EQ(OpenFileRead(path.c_str(), &handle), DOS_OK);
  EXPECT_EQ(DiscardFile(handle), DOS_OK) << "a file being read is just closed";
  EXPECT_EQ(ReadFile(path), "old");
}

TEST_F(DosFilesTest, AProgramStoppedBeforeCloseLeavesTheOldFile) {
  const std::string path = dir_ / "site.cfg";
  WriteFile(path, "old");
  const pid_t child = fork();
  if (child == 0) {
    FileHandle handle = 0;
    size_t count = 0;
    if (CreateFile(path.c_str(), &handle) != DOS_OK) _exit(1);
    if (WriteBytes(handle, 9, "truncated", &count) != DOS_OK) _exit(2);
    _exit(0);  // stopped: no close
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Entries(dir_.path()).size(), 2u) << "the unfinished file is left beside it";
  DirectorySearch search;
  ASSERT_EQ(FindFirst((dir_ / "*.*").c_str(), 0, &search), DOS_OK);
  EXPECT_STREQ(search.name, "site.cfg") << "hidden, the unfinished file is not listed";
  EXPECT_EQ(FindNext(&search), DOS_NO_MORE_FILES);
}

TEST_F(DosFilesTest, ErrorCodes) {
  mkdir((dir_ / "sub").c_str(), 0755);
  WriteFile(dir_ / "plain", "x");
  WriteFile(dir_ / "ro.cfg", "x");
  chmod((dir_ / "ro.cfg").c_str(), 0444);
  mkfifo((dir_ / "fifo.cfg").c_str(), 0644);
  const struct Case {
    std::string path;
    int open, create;
  } cases[] = {
      {dir_ / "missing.cfg", DOS_FILE_NOT_FOUND, DOS_OK},
      {dir_ / "nodir/x.cfg", DOS_PATH_NOT_FOUND, DOS_PATH_NOT_FOUND},
      {dir_ / "plain/x.cfg", DOS_PATH_NOT_FOUND, DOS_PATH_NOT_FOUND},
      {dir_ / "sub", DOS_ACCESS_DENIED, DOS_ACCESS_DENIED},
      {dir_ / "fifo.cfg", DOS_ACCESS_DENIED, DOS_ACCESS_DENIED},
      {dir_ / "ro.cfg", DOS_OK, DOS_ACCESS_DENIED},
      {"D:" + dir_.path() + "/plain", DOS_INVALID_DRIVE, DOS_INVALID_DRIVE},
      {"", DOS_PATH_NOT_FOUND, DOS_PATH_NOT_FOUND},
      {dir_ / std::string(300, 'n'), DOS_PATH_NOT_FOUND, DOS_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    FileHandle handle = 0;
    const int open = OpenFileRead(c.path.c_str(), &handle);
    EXPECT_EQ(open, c.open) << c.path;
    if (open == DOS_OK) CloseFile(handle);
    const int create = CreateFile(c.path.c_str(), &handle);
    EXPECT_EQ(create, c.create) << c.path;
    if (create == DOS_OK) CloseFile(handle);
  }
  EXPECT_EQ(ReadFile(dir_ / "ro.cfg"), "x");

  FileHandle reading = 0, writing = 0;
  ASSERT_EQ(OpenFileRead((dir_ / "plain").c_str(), &reading), DOS_OK);
  ASSERT_EQ(CreateFile((dir_ / "new").c_str(), &writing), DOS_OK);
  char buffer[4];
  size_t count = 0;
  EXPECT_EQ(WriteBytes(reading, 1, "y", &count), DOS_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(writing, 1, buffer, &count), DOS_ACCESS_DENIED);
  for (FileHandle bad : {0, 4, DOS_FIRST_HANDLE + DOS_HANDLE_COUNT, writing + 1}) {
    EXPECT_EQ(ReadBytes(bad, 1, buffer, &count), DOS_INVALID_HANDLE) << bad;
    EXPECT_EQ(WriteBytes(bad, 1, "y", &count), DOS_INVALID_HANDLE) << bad;
    EXPECT_EQ(CloseFile(bad), DOS_INVALID_HANDLE) << bad;
  }
  EXPECT_EQ(CloseFile(reading), DOS_OK);
  EXPECT_EQ(CloseFile(reading), DOS_INVALID_HANDLE) << "closed once";
  EXPECT_EQ(CloseFile(writing), DOS_OK);

  std::vector<FileHandle> handles(DOS_HANDLE_COUNT);
  for (FileHandle& h : handles) ASSERT_EQ(OpenFileRead((dir_ / "plain").c_str(), &h), DOS_OK);
  EXPECT_EQ(std::set<FileHandle>(handles.begin(), handles.end()).size(), handles.size());
  FileHandle extra = 0;
  EXPECT_EQ(OpenFileRead((dir_ / "plain").c_str(), &extra), DOS_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(CreateFile((dir_ / "more").c_str(), &extra), DOS_TOO_MANY_OPEN_FILES);
  for (FileHandle h : handles) CloseFile(h);
}

TEST_F(DosFilesTest, PermissionsRefuseAnOrdinaryUser) {
  mkdir((dir_ / "locked").c_str(), 0755);
  WriteFile(dir_ / "locked/old.cfg", "old");
  WriteFile(dir_ / "secret.cfg", "secret");
  chmod((dir_ / "secret.cfg").c_str(), 0);
  chmod((dir_ / "locked").c_str(), 0555);
  const std::string locked = dir_ / "locked";
  const std::string secret = dir_ / "secret.cfg";
  const int code = RunUnprivileged([&] {
    FileHandle handle = 0;
    if (CreateFile((locked + "/new.cfg").c_str(), &handle) != DOS_ACCESS_DENIED) return 1;
    if (CreateFile((locked + "/old.cfg").c_str(), &handle) != DOS_ACCESS_DENIED) return 2;
    if (OpenFileRead(secret.c_str(), &handle) != DOS_ACCESS_DENIED) return 3;
    if (!FileExists((locked + "/old.cfg").c_str())) return 4;
    return 0;
  });
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"old.cfg"});
  EXPECT_EQ(ReadFile(locked + "/old.cfg"), "old");
}

// A file the user may write in a directory the user may not: no temporary file can go beside it,
// so it is written in place (the same file, its owner and permissions kept).
TEST_F(DosFilesTest, AWritableFileInALockedDirectoryIsWrittenInPlace) {
  const std::string locked = dir_ / "locked";
  mkdir(locked.c_str(), 0755);
  const std::string shared = locked + "/shared.cfg";
  WriteFile(shared, "the old contents, longer than the new");
  chmod(shared.c_str(), 0666);
  chmod(locked.c_str(), 0555);
  struct stat before;
  ASSERT_EQ(stat(shared.c_str(), &before), 0);
  const int code = RunUnprivileged([&] {
    if (Save(shared, "new") != DOS_OK) return 1;
    FileHandle handle = 0;
    if (CreateFile((locked + "/other.cfg").c_str(), &handle) != DOS_ACCESS_DENIED) return 2;
    return 0;
  });
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(code, 0) << "1 not saved, 2 a new file was not refused";
  EXPECT_EQ(ReadFile(shared), "new");
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"shared.cfg"});
  struct stat after;
  ASSERT_EQ(stat(shared.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

// Only a temporary file refused for want of permission falls back to writing in place, and in
// place every step's failure is reported.
TEST_F(DosFilesTest, WritingInPlaceOnlyWhenThePermissionIsWantingAndEveryFailureReported) {
  const struct Case {
    const char* what;
    int createError;  // of the temporary file
    FileStep step;    // a further fault, FILE_STEP_COUNT for none
    int error;
    long long space;  // LimitDiskSpace, −1 none
    int result;
    const char* contents;  // of the file afterwards
  } cases[] = {
      {"no permission: in place", EACCES, FILE_STEP_COUNT, 0, -1, DOS_OK, "0123456789"},
      {"not permitted: in place", EPERM, FILE_STEP_COUNT, 0, -1, DOS_OK, "0123456789"},
      {"read-only medium: not in place", EROFS, FILE_STEP_COUNT, 0, -1,
       0x80 + CRITICAL_WRITE_PROTECTED, "old file"},
      {"disk full: not in place", ENOSPC, FILE_STEP_COUNT, 0, -1, 0x80 + CRITICAL_WRITE_FAULT,
       "old file"},
      {"in place, the open refused", EACCES, FILE_STEP_OPEN, EACCES, -1, DOS_ACCESS_DENIED,
       "old file"},
      {"in place, a write fails", EACCES, FILE_STEP_WRITE, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT,
       ""},
      {"in place, the disk fills", EACCES, FILE_STEP_COUNT, 0, 4, 0x80 + CRITICAL_WRITE_FAULT,
       "0123"},
      {"in place, the sync fails", EACCES, FILE_STEP_SYNC, EIO, -1, 0x80 + CRITICAL_WRITE_FAULT,
       "0123456789"},
  };
  const std::string path = dir_ / "site.cfg";
  for (const Case& c : cases) {
    WriteFile(path, "old file");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ClearFileFaults();
    FailFileStep(FILE_STEP_CREATE, c.createError);
    if (c.step != FILE_STEP_COUNT) FailFileStep(c.step, c.error);
    LimitDiskSpace(c.space);
    EXPECT_EQ(Save(path, "0123456789"), c.result) << c.what;
    EXPECT_EQ(ReadFile(path), c.contents) << c.what;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"}) << c.what;
  }

  ClearFileFaults();
  FailFileStep(FILE_STEP_CREATE, EACCES);
  FileHandle handle = 0;
  EXPECT_EQ(CreateFile((dir_ / "new.cfg").c_str(), &handle), DOS_ACCESS_DENIED)
      << "a new file has nothing to write in place";
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"site.cfg"});
}

// A symbolic link in a sticky directory anybody may write is followed only when it is this
// user's or the directory owner's: another user's link there leads nowhere, and nothing is
// written through it.
TEST_F(DosFilesTest, LinksPlantedInAStickyDirectoryAreNotFollowed) {
  constexpr uid_t kOther = 65534;
  const uid_t me = geteuid();
  const std::string victim = dir_ / "victim.cfg";
  mkdir((dir_ / "data").c_str(), 0755);
  const struct Case {
    const char* what;
    mode_t mode;  // of the directory holding the link
    uid_t directoryOwner;
    uid_t linkOwner;
    const char* path;  // what is saved: in that directory, or from the directory "data"
    bool followed;
  } cases[] = {
      {"another user's link in a sticky directory", 01777, me, kOther, "site.cfg", false},
      {"another user's link to a directory", 01777, me, kOther, "dir/site.cfg", false},
      {"my link to another user's link", 01777, me, kOther, "chain.cfg", false},
      {"by a relative path", 01777, me, kOther, "../sticky/site.cfg", false},
      {"my own link", 01777, me, me, "site.cfg", true},
      {"the directory owner's link", 01777, kOther, kOther, "site.cfg", true},
      {"not sticky", 0777, me, kOther, "site.cfg", true},
      {"sticky, not writable by all", 01775, me, kOther, "site.cfg", true},
  };
  for (const Case& c : cases) {
    const std::string sticky = dir_ / "sticky";
    std::filesystem::remove_all(sticky);
    ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
    ASSERT_EQ(symlink(victim.c_str(), (sticky + "/site.cfg").c_str()), 0);
    ASSERT_EQ(symlink((dir_ / "data").c_str(), (sticky + "/dir").c_str()), 0);
    ASSERT_EQ(symlink("site.cfg", (sticky + "/chain.cfg").c_str()), 0);
    if (lchown((sticky + "/site.cfg").c_str(), c.linkOwner, -1) != 0 ||
        lchown((sticky + "/dir").c_str(), c.linkOwner, -1) != 0 ||
        chown(sticky.c_str(), c.directoryOwner, -1) != 0) {
      GTEST_SKIP() << "cannot give a link to another user";
    }
    chmod(sticky.c_str(), c.mode);
    WriteFile(victim, "victim");
    WriteFile(dir_ / "data/site.cfg", "victim");
    const bool relative = std::string(c.path).starts_with("../");
    const std::string path = relative ? c.path : sticky + "/" + c.path;
    const std::string reached =
        std::string(c.path) == "dir/site.cfg" ? dir_ / "data/site.cfg" : victim;
    std::optional<WorkingDirectory> cwd;
    if (relative) cwd.emplace(dir_ / "data");
    EXPECT_EQ(FileExists(path.c_str()), c.followed ? 1 : 0) << c.what;
    std::string text;
    EXPECT_EQ(Load(path, &text), c.followed ? DOS_OK : DOS_ACCESS_DENIED) << c.what;
    EXPECT_EQ(Save(path, "written"), c.followed ? DOS_OK : DOS_ACCESS_DENIED) << c.what;
    EXPECT_EQ(ReadFile(reached), c.followed ? "written" : "victim") << c.what;
    EXPECT_EQ(Entries(sticky), (std::vector<std::string>{"chain.cfg", "dir", "site.cfg"}))
        << c.what << ": the links stay, no file beside them";
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"data", "sticky", "victim.cfg"}))
        << c.what;
    EXPECT_EQ(Entries(dir_ / "data"), std::vector<std::string>{"site.cfg"}) << c.what;
  }
}

TEST_F(DosFilesTest, FileExistsMatchesFilesNotDirectories) {
  mkdir((dir_ / "sub").c_str(), 0755);
  WriteFile(dir_ / "a.cfg", "");
  WriteFile(dir_ / ".hidden", "");
  mkfifo((dir_ / "fifo").c_str(), 0644);
  symlink((dir_ / "sub").c_str(), (dir_ / "dirlink").c_str());
  const struct {
    std::string path;
    int exists;
  } cases[] = {
      {dir_ / "a.cfg", 1},
      {dir_ / ".hidden", 1},
      {dir_ / "fifo", 1},
      {dir_ / "A.CFG", 0},
      {dir_ / "*.cfg", 0},
      {dir_ / "sub", 0},
      {dir_ / "dirlink", 0},
      {dir_ / "missing", 0},
      {"C:" + dir_.path() + "/a.cfg", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.path.c_str()), c.exists) << c.path;
}

TEST_F(DosFilesTest, SearchFiltersByAttribute) {
  for (const char* name : {"a.cfg", "B.CFG", ".hidden.cfg", "notes.txt", "noext", "ro.cfg"}) {
    WriteFile(dir_ / name, "12345");
  }
  chmod((dir_ / "ro.cfg").c_str(), 0444);
  mkdir((dir_ / "sub.cfg").c_str(), 0755);
  mkfifo((dir_ / "fifo.cfg").c_str(), 0644);
  symlink((dir_ / "missing").c_str(), (dir_ / "broken.cfg").c_str());
  using Names = std::set<std::string>;
  const struct Case {
    const char* pattern;
    uint8_t mask;
    Names names;
  } cases[] = {
      {"*.cfg", 0, {"a.cfg", "B.CFG", "ro.cfg"}},
      {"*.cfg", ATTR_READ_ONLY | ATTR_ARCHIVE, {"a.cfg", "B.CFG", "ro.cfg"}},
      {"*.cfg", ATTR_HIDDEN, {"a.cfg", "B.CFG", "ro.cfg", ".hidden.cfg"}},
      {"*.cfg", ATTR_SYSTEM, {"a.cfg", "B.CFG", "ro.cfg", "fifo.cfg"}},
      {"*.cfg", ATTR_DIRECTORY, {"a.cfg", "B.CFG", "ro.cfg", "sub.cfg"}},
      {"*.CFG", 0, {"a.cfg", "B.CFG", "ro.cfg"}},
      {"*.*", 0, {"a.cfg", "B.CFG", "ro.cfg", "notes.txt", "noext"}},
      {"?.cfg", 0, {"a.cfg", "B.CFG"}},
      {"notes.txt", 0, {"notes.txt"}},
  };
  for (const Case& c : cases) {
    Names found;
    DirectorySearch search;
    for (int r = FindFirst((dir_ / c.pattern).c_str(), c.mask, &search); r == DOS_OK;
         r = FindNext(&search)) {
      found.insert(search.name);
      if (std::string(search.name) == "ro.cfg") {
        EXPECT_EQ(search.attribute, ATTR_READ_ONLY | ATTR_ARCHIVE);
      }
      if (std::string(search.name) == "a.cfg") {
        EXPECT_EQ(search.attribute, ATTR_ARCHIVE);
        EXPECT_EQ(search.size, 5u);
      }
    }
    EXPECT_EQ(found, c.names) << c.pattern << " mask " << int{c.mask};
    EXPECT_EQ(FindNext(&search), DOS_NO_MORE_FILES) << "a search that is over stays over";
  }

  DirectorySearch search;
  EXPECT_EQ(FindFirst((dir_ / "*.dat").c_str(), 0, &search), DOS_NO_MORE_FILES);
  EXPECT_EQ(FindFirst((dir_ / "nodir/*.*").c_str(), 0, &search), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirst((dir_ / "a.cfg/*.*").c_str(), 0, &search), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirst(("D:" + dir_.path() + "/*.*").c_str(), 0, &search), DOS_INVALID_DRIVE);
  ASSERT_EQ(FindFirst((dir_ / "*.cfg").c_str(), 0, &search), DOS_OK);
  EndSearch(&search);
  EXPECT_EQ(FindNext(&search), DOS_NO_MORE_FILES) << "ended early";
  EndSearch(&search);
}

// The program's names are code page 437, the host's UTF-8: "café" is "caf\x82" to the program
// and "caf\xC3\xA9" on the disk, for files, directories and the working directory.
TEST_F(DosFilesTest, NamesAreUtf8OnTheHost) {
  const std::string cafe = dir_ / "caf\x82";
  ASSERT_EQ(mkdir((dir_ / "caf\xC3\xA9").c_str(), 0755), 0);
  const std::string file = cafe + "/\x90t\x82.cfg";  // "Été.cfg"
  ASSERT_EQ(Save(file, "summer"), DOS_OK);
  EXPECT_EQ(Entries(dir_ / "caf\xC3\xA9"), std::vector<std::string>{"\xC3\x89t\xC3\xA9.cfg"});
  EXPECT_EQ(FileExists(file.c_str()), 1);
  std::string text;
  EXPECT_EQ(Load(file, &text), DOS_OK);
  EXPECT_EQ(text, "summer");

  DirectorySearch search;
  ASSERT_EQ(FindFirst((cafe + "/\x90*.cfg").c_str(), 0, &search), DOS_OK);
  EXPECT_STREQ(search.name, "\x90t\x82.cfg");
  EndSearch(&search);
  ASSERT_EQ(FindFirst((dir_ / "c*").c_str(), ATTR_DIRECTORY, &search), DOS_OK);
  EXPECT_STREQ(search.name, "caf\x82");
  EXPECT_EQ(search.attribute, ATTR_DIRECTORY);
  EndSearch(&search);

  WorkingDirectory cwd(dir_ / "caf\xC3\xA9");
  char shown[4096];
  ASSERT_EQ(GetWorkingDirectory(shown, sizeof shown), DOS_OK);
  EXPECT_EQ(shown, cafe);
  std::vector<char> exact(cafe.size() + 1);
  EXPECT_EQ(GetWorkingDirectory(exact.data(), exact.size()), DOS_OK) << "fits as it shows";
  EXPECT_EQ(GetWorkingDirectory(exact.data(), exact.size() - 1), DOS_PATH_NOT_FOUND);
}

// A host name with a character code page 437 lacks shows with "?" in its place, and what shows
// opens, replaces and lists the entry it stands for, in the last part of a path or in any other.
TEST_F(DosFilesTest, NamesWithoutACodePageFormShowWithQuestionMarksAndStillWork) {
  const struct {
    const char* what;
    std::string host;
    std::string shown;
  } cases[] = {
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC.cfg", "??.cfg"},
      {"euro sign beside an accent", "\xE2\x82\xAC-caf\xC3\xA9.cfg", "?-caf\x82.cfg"},
      {"Latin-1, not UTF-8", "caf\xE9.cfg", "caf?.cfg"},
  };
  std::set<std::string> expected;
  for (const auto& c : cases) {
    WriteFile(dir_ / c.host, c.what);
    expected.insert(c.shown);
  }
  std::set<std::string> listed;
  DirectorySearch search;
  for (int r = FindFirst((dir_ / "*.cfg").c_str(), 0, &search); r == DOS_OK;
       r = FindNext(&search)) {
    listed.insert(search.name);
  }
  EXPECT_EQ(listed, expected);
  for (const auto& c : cases) {
    const std::string shown = dir_ / c.shown;
    EXPECT_EQ(FileExists(shown.c_str()), 1) << c.what;
    std::string text;
    EXPECT_EQ(Load(shown, &text), DOS_OK) << c.what;
    EXPECT_EQ(text, c.what);
    ASSERT_EQ(Save(shown, "replaced"), DOS_OK) << c.what;
    EXPECT_EQ(ReadFile(dir_ / c.host), "replaced") << c.what << ": the entry it stands for";
  }
  EXPECT_EQ(Entries(dir_.path()).size(), std::size(cases)) << "no file named with a \"?\"";

  // A directory of such a name, as the working directory shows it, holds its files.
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
  ASSERT_EQ(mkdir((dir_ / japanese).c_str(), 0755), 0);
  WriteFile(dir_ / japanese + "/a.cfg", "a");
  WorkingDirectory cwd(dir_ / japanese);
  char shown[4096];
  ASSERT_EQ(GetWorkingDirectory(shown, sizeof shown), DOS_OK);
  EXPECT_EQ(shown, dir_ / "??");
  ASSERT_EQ(FindFirst((std::string(shown) + "/*.cfg").c_str(), 0, &search), DOS_OK);
  EXPECT_STREQ(search.name, "a.cfg");
  EndSearch(&search);
  ASSERT_EQ(Save(std::string(shown) + "/b.cfg", "b"), DOS_OK);
  EXPECT_EQ(Entries(dir_ / japanese), (std::vector<std::string>{"a.cfg", "b.cfg"}));
}

// "?" stands for an entry only when the name as spelt names none and exactly one entry shows
// as it: a real "?" in a name is taken as it is, and two entries that show alike are not guessed.
TEST_F(DosFilesTest, AQuestionMarkIsNeverAGuess) {
  WriteFile(dir_ / "x\xE2\x82\xAC.cfg", "euro");  // both show as "x?.cfg"
  WriteFile(dir_ / "x\xE2\x84\xA2.cfg", "trade mark");
  WriteFile(dir_ / "y?.cfg", "question mark");
  WriteFile(dir_ / "y\xE2\x82\xAC.cfg", "euro");
  std::string text;
  EXPECT_EQ(Load(dir_ / "x?.cfg", &text), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(FileExists((dir_ / "x?.cfg").c_str()), 0);
  EXPECT_EQ(Load(dir_ / "y?.cfg", &text), DOS_OK);
  EXPECT_EQ(text, "question mark");
  ASSERT_EQ(Save(dir_ / "x?.cfg", "new"), DOS_OK);
  EXPECT_EQ(ReadFile(dir_ / "x?.cfg"), "new") << "a new file under the name as typed";
  EXPECT_EQ(ReadFile(dir_ / "x\xE2\x82\xAC.cfg"), "euro");
  EXPECT_EQ(ReadFile(dir_ / "x\xE2\x84\xA2.cfg"), "trade mark");
}

TEST(MatchesPatternTest, DosWildcards) {
  const struct {
    const char* pattern;
    const char* name;
    int match;
  } cases[] = {
      {"*.cfg", "site.cfg", 1},  {"*.cfg", "SITE.CFG", 1}, {"*.cfg", "a.b.cfg", 1},
      {"*.cfg", "site.cfgx", 0}, {"*.cfg", "cfg", 0},      {"*.*", "noext", 1},
      {"*.*", "a.b", 1},         {"*", "a.b", 1},          {"?.cfg", "ab.cfg", 0},
      {"a?c", "abc", 1},         {"a?c", "ac", 0},         {"s*e.cfg", "site.cfg", 1},
      {"s*e.cfg", "sit.cfg", 0}, {"*e*e*", "eee", 1},      {"", "x", 0},
      {"x.*", "x", 1},           {"x.*", "y", 0},          {"X", "x", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(WorkingDirectoryTest, TheHostsAbsoluteDirectory) {
  char buffer[4096];
  ASSERT_EQ(GetWorkingDirectory(buffer, sizeof buffer), DOS_OK);
  char expected[4096];
  ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
  EXPECT_STREQ(buffer, expected);
  char tiny[1];
  EXPECT_EQ(GetWorkingDirectory(tiny, sizeof tiny), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(tiny[0], '\0');
}

}  // namespace
