#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/critical_error.h"
#include "pc/host/file_calls.h"

namespace pc {
namespace {

// What a failing host call was doing, for the critical-error code and the error word.
enum Access { ACCESS_READ, ACCESS_WRITE, ACCESS_OTHER };

struct OpenFile {
  bool used = false;
  int fd = -1;
  bool writing = false;
  int error = DOS_OK;  // the first error of a file being written: it is not put under its name
  int hostError = 0;   // and the host's errno behind it
  std::string temp;    // the file being written; empty when the target is written in place
  std::string target;  // the name it goes under
};

OpenFile gFiles[DOS_HANDLE_COUNT];
int gLastHostError = 0;

int HostCreateTemp(char* pattern) { return mkostemp(pattern, O_CLOEXEC); }
int HostOpen(const char* path, int flags) { return ::open(path, flags); }

constexpr FileCalls kHostFileCalls{HostCreateTemp, HostOpen, ::read, ::write, ::fsync, ::rename};
const FileCalls* gFileCalls = &kHostFileCalls;

bool HasDrive(const char* path) {
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The directory part of a path, without its last "/" (but "/" for the root), or ".".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Critical(uint16_t code, Access access) {
  const uint16_t driveC = 2;
  const uint16_t writing = access == ACCESS_WRITE ? 0x0100 : 0;
  return RaiseCriticalError(static_cast<uint16_t>(writing | driveC), code);
}

// The DOS result of a host error on the path.
int DosError(int error, Access access, const std::string& path) {
  gLastHostError = error;
  switch (error) {
    case ENOENT: {
      struct stat st;
      const std::string parent = ParentOf(path);
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DOS_FILE_NOT_FOUND
                                                                   : DOS_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
      return DOS_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_OPEN_FILES;
    case EBADF:
      return DOS_INVALID_HANDLE;
    case ENOMEM:
      return DOS_INSUFFICIENT_MEMORY;
    case EROFS:
      return Critical(CRITICAL_WRITE_PROTECTED, ACCESS_WRITE);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Critical(CRITICAL_WRITE_FAULT, ACCESS_WRITE);
    case EIO:
      return Critical(access == ACCESS_WRITE  ? CRITICAL_WRITE_FAULT
                      : access == ACCESS_READ ? CRITICAL_READ_FAULT
                                              : CRITICAL_GENERAL_FAILURE,
                      access);
    case ENOMEDIUM:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
      return Critical(CRITICAL_DRIVE_NOT_READY, access);
    default:
      return DOS_GENERAL_FAILURE;
  }
}

// DOS_OK for a path the host can be asked about.
int CheckPath(const char* path) {
  if (!path || !path[0]) return DOS_PATH_NOT_FOUND;
  if (HasDrive(path)) return DOS_INVALID_DRIVE;
  return DOS_OK;
}

// The host's spelling of one part of a path, in the directory `directory` (the host path up to
// the part: empty, or ending with "/"). A part with "?" that names nothing as it is spelt is the
// one entry of the directory that shows as it, when there is exactly one.
std::string HostPart(const std::string& directory, const std::string& part) {
  std::string spelt = Cp437ToUtf8(part);
  if (part.find('?') == std::string::npos) return spelt;
  struct stat st;
  if (lstat((directory + spelt).c_str(), &st) == 0) return spelt;
  DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
  if (!stream) return spelt;
  std::string match;
  int matches = 0;
  while (const dirent* entry = readdir(stream)) {
    if (Utf8ToCp437(entry->d_name) == part && ++matches == 1) match = entry->d_name;
  }
  closedir(stream);
  return matches == 1 ? match : spelt;
}

// The host path of a path the program holds in code page 437, part by part.
std::string HostPath(const std::string& path) {
  std::string host;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    host += HostPart(host, path.substr(start, slash - start));
    if (slash == std::string::npos) return host;
    host += '/';
    start = slash + 1;
  }
}

// The rule of protected links: a symbolic link in a sticky directory that anybody may write (as
// /tmp is) is followed only by its owner, or when the directory's owner owns it too. A link that
// one user plants there must not lead another user's writes to a file of the planter's choosing.
bool MayFollow(const struct stat& link, const struct stat& directory) {
  if ((directory.st_mode & S_ISVTX) == 0 || (directory.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

// DOS_ACCESS_DENIED when the host would follow a symbolic link that the rule refuses on the way
// to the path's last part (or to what that part links to), else DOS_OK. The links are followed
// as the host follows them; where the host could not go on (a missing part, a loop) the walk
// ends and the call on the path reports the error.
int CheckLinks(const std::string& path) {
  constexpr int kMaxLinks = 40;      // the host's limit
  std::vector<std::string> pending;  // the parts still to walk, the next one last
  const auto push = [&pending](const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
      size_t slash = text.find('/', start);
      if (slash == std::string::npos) slash = text.size();
      const std::string part = text.substr(start, slash - start);
      if (!part.empty() && part != ".") parts.push_back(part);
      start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  // The directory reached, link-free, so that ".." in it is the host's own: empty for the root.
  std::string directory = path[0] == '/' ? "" : ".";
  push(path);
  int links = 0;
  while (!pending.empty()) {
    const std::string entry = directory + "/" + pending.back();
    pending.pop_back();
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) return DOS_OK;
    if (!S_ISLNK(st.st_mode)) {
      directory = entry;
      continue;
    }
    struct stat parent;
    if (stat(directory.empty() ? "/" : directory.c_str(), &parent) != 0) return DOS_OK;
    if (!MayFollow(st, parent)) return DOS_ACCESS_DENIED;
    char target[PATH_MAX];
    const ssize_t length = readlink(entry.c_str(), target, sizeof target);
    if (++links > kMaxLinks || length <= 0 || static_cast<size_t>(length) >= sizeof target) {
      return DOS_OK;
    }
    if (target[0] == '/') directory.clear();
    push(std::string(target, static_cast<size_t>(length)));
  }
  return DOS_OK;
}

// The host path of a path the program gives, or the error of one the host is not asked about:
// empty, with a drive, or through a link that the rule of protected links refuses.
int HostPathOf(const char* name, std::string* path) {
  if (int error = CheckPath(name)) return error;
  *path = HostPath(name);
  return CheckLinks(*path);
}

OpenFile* FreeSlot(FileHandle* handle) {
  for (int i = 0; i < DOS_HANDLE_COUNT; ++i) {
    if (!gFiles[i].used) {
      *handle = DOS_FIRST_HANDLE + i;
      return &gFiles[i];
    }
  }
  return nullptr;
}

OpenFile* SlotOf(FileHandle handle) {
  const int i = handle - DOS_FIRST_HANDLE;
  if (i < 0 || i >= DOS_HANDLE_COUNT || !gFiles[i].used) return nullptr;
  return &gFiles[i];
}

bool IsReadOnly(const struct stat& st, int dirFd, const char* name) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(dirFd, name, W_OK, 0) != 0 && errno == EACCES;
}

uint8_t AttributesOf(const char* name, const struct stat& st, int dirFd) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return ATTR_DIRECTORY;
  uint8_t attribute = name[0] == '.' ? ATTR_HIDDEN : 0;
  if (S_ISDIR(st.st_mode)) return attribute | ATTR_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return attribute | ATTR_SYSTEM;
  attribute |= ATTR_ARCHIVE;
  if (IsReadOnly(st, dirFd, name)) attribute |= ATTR_READ_ONLY;
  return attribute;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, size_t* written) {
  *written = 0;
  while (*written < count) {
    const ssize_t n = gFileCalls->write(fd, bytes + *written, count - *written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    *written += static_cast<size_t>(n);
  }
  return true;
}

// Makes a rename in the directory last through a crash; a directory that cannot be synced
// (some file systems refuse) leaves the rename as the host made it.
void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Syncs, closes and renames a file being written (a file written in place needs no rename); the
// first error's DOS result, or DOS_OK.
int Commit(OpenFile& file) {
  if (gFileCalls->sync(file.fd) != 0) {
    return DosError(errno, ACCESS_WRITE, file.target);
  }
  const int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0) return DosError(errno, ACCESS_WRITE, file.target);
  if (file.temp.empty()) return DOS_OK;
  if (gFileCalls->rename(file.temp.c_str(), file.target.c_str()) != 0) {
    return DosError(errno, ACCESS_WRITE, file.target);
  }
  SyncDirectory(ParentOf(file.target));
  return DOS_OK;
}

// Opens the regular file `target` (no link) to be written in place, emptied; DOS_OK with the
// descriptor in fd, or the DOS error (the file left as it was).
int OpenInPlace(const std::string& target, int* fd) {
  // Non-blocking, so that a FIFO put in the file's place does not wait for a reader.
  const int file =
      gFileCalls->open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return DosError(errno, ACCESS_WRITE, target);
  struct stat st;
  int error = DOS_OK;
  if (fstat(file, &st) != 0) {
    error = DosError(errno, ACCESS_WRITE, target);
  } else if (!S_ISREG(st.st_mode)) {
    error = DOS_ACCESS_DENIED;
  } else if (fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0 ||
             ftruncate(file, 0) != 0) {
    error = DosError(errno, ACCESS_WRITE, target);
  }
  if (error != DOS_OK) {
    close(file);
    return error;
  }
  *fd = file;
  return DOS_OK;
}

}  // namespace

int FileExists(const char* name) {
  std::string path;
  if (HostPathOf(name, &path) != DOS_OK) return 0;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

namespace {

// CreateFile on the host's path.
int CreateFileAt(const std::string& path, FileHandle* handle) {
  OpenFile* slot = FreeSlot(handle);
  if (!slot) return DOS_TOO_MANY_OPEN_FILES;

  std::string target = path;
  mode_t mode = NewFileMode();
  struct stat old;
  bool replacing = false;
  if (stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return DOS_ACCESS_DENIED;
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return DOS_ACCESS_DENIED;
    if (access(path.c_str(), W_OK) != 0) return DosError(errno, ACCESS_WRITE, target);
    // Through a symbolic link the file it names is replaced, not the link.
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    mode = old.st_mode & 07777;
    replacing = true;
  } else if (errno != ENOENT) {
    return DosError(errno, ACCESS_WRITE, target);
  }

  std::string base = BaseOf(target);
  if (base.empty()) return DOS_PATH_NOT_FOUND;
  if (base.size() > 200) base.resize(200);
  std::string temp = ParentOf(target) + "/." + base + ".XXXXXX";
  const int fd = gFileCalls->createTemp(temp.data());
  if (fd < 0) {
    // A writable file in a directory this user may not write: written in place, as it must be.
    if (replacing && (errno == EACCES || errno == EPERM)) {
      int file = -1;
      if (int error = OpenInPlace(target, &file)) return error;
      *slot = OpenFile{true, file, true, DOS_OK, 0, {}, target};
      return DOS_OK;
    }
    return DosError(errno, ACCESS_WRITE, target);
  }
  // The permissions and, where allowed, the owner of the file it replaces.
  fchmod(fd, mode);
  if (replacing && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Where it is not permitted the new file belongs to this user.
    [[maybe_unused]] const int ownerKept = fchown(fd, old.st_uid, old.st_gid);
  }
  *slot = OpenFile{true, fd, true, DOS_OK, 0, temp, target};
  return DOS_OK;
}

}  // namespace

int CreateFile(const char* name, FileHandle* handle) {
  gLastHostError = 0;
  std::string path;
  if (int error = HostPathOf(name, &path)) return error;
  return CreateFileAt(path, handle);
}

int CreateHostFile(const char* hostPath, FileHandle* handle) {
  gLastHostError = 0;
  if (!hostPath || !hostPath[0]) return DOS_PATH_NOT_FOUND;
  if (int error = CheckLinks(hostPath)) return error;
  return CreateFileAt(hostPath, handle);
}

int OpenFileRead(const char* name, FileHandle* handle) {
  gLastHostError = 0;
  std::string path;
  if (int error = HostPathOf(name, &path)) return error;
  OpenFile* slot = FreeSlot(handle);
  if (!slot) return DOS_TOO_MANY_OPEN_FILES;
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = gFileCalls->open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosError(errno, ACCESS_READ, path);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *slot = OpenFile{true, fd, false, DOS_OK, 0, {}, {}};
  return DOS_OK;
}

int ReadBytes(FileHandle handle, size_t count, void* buffer, size_t* countRead) {
  *countRead = 0;
  OpenFile* file = SlotOf(handle);
  if (!file) return DOS_INVALID_HANDLE;
  if (file->writing) return DOS_ACCESS_DENIED;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  while (*countRead < count) {
    const ssize_t n = gFileCalls->read(file->fd, bytes + *countRead, count - *countRead);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno, ACCESS_READ, {});
    }
    if (n == 0) break;
    *countRead += static_cast<size_t>(n);
  }
  return DOS_OK;
}

int WriteBytes(FileHandle handle, size_t count, const void* buffer, size_t* countWritten) {
  gLastHostError = 0;
  *countWritten = 0;
  OpenFile* file = SlotOf(handle);
  if (!file) return DOS_INVALID_HANDLE;
  if (!file->writing) return DOS_ACCESS_DENIED;
  if (file->error != DOS_OK) {
    gLastHostError = file->hostError;
    return file->error;
  }
  if (!WriteAll(file->fd, static_cast<const uint8_t*>(buffer), count, countWritten)) {
    file->error = DosError(errno, ACCESS_WRITE, file->target);
    file->hostError = gLastHostError;
    return file->error;
  }
  return DOS_OK;
}

int CloseFile(FileHandle handle) {
  gLastHostError = 0;
  OpenFile* file = SlotOf(handle);
  if (!file) return DOS_INVALID_HANDLE;
  int result = DOS_OK;
  if (!file->writing) {
    close(file->fd);
  } else {
    if (file->error != DOS_OK) gLastHostError = file->hostError;
    result = file->error != DOS_OK ? file->error : Commit(*file);
    if (result != DOS_OK) {
      if (file->fd >= 0) close(file->fd);
      if (!file->temp.empty()) unlink(file->temp.c_str());
    }
  }
  *file = OpenFile{};
  return result;
}

int DiscardFile(FileHandle handle) {
  OpenFile* file = SlotOf(handle);
  if (!file) return DOS_INVALID_HANDLE;
  close(file->fd);
  if (file->writing && !file->temp.empty()) unlink(file->temp.c_str());
  *file = OpenFile{};
  return DOS_OK;
}

int MatchesPattern(const char* pattern, const char* name) {
  const size_t length = std::strlen(pattern);
  if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 && !std::strchr(name, '.')) {
    return MatchesPattern(std::string(pattern, length - 2).c_str(), name);
  }
  // Wildcard matching with one point to go back to: the last "*" seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0' ? 1 : 0;
}

int FindFirst(const char* pattern, uint8_t attributes, DirectorySearch* search) {
  search->stream = nullptr;
  search->name[0] = '\0';
  if (int error = CheckPath(pattern)) return error;
  const std::string text = pattern;
  const size_t slash = text.rfind('/');
  std::string directory = slash == std::string::npos ? "." : "/";
  if (slash != std::string::npos && slash > 0) {
    if (int error = HostPathOf(text.substr(0, slash).c_str(), &directory)) return error;
  }
  const std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (directory.size() >= sizeof search->directory ||
      namePattern.size() >= sizeof search->pattern) {
    return DOS_PATH_NOT_FOUND;
  }
  DIR* stream = opendir(directory.c_str());
  if (!stream) {
    const int error = errno;
    return error == ENOENT ? DOS_PATH_NOT_FOUND : DosError(error, ACCESS_READ, directory);
  }
  std::memcpy(search->directory, directory.c_str(), directory.size() + 1);
  std::memcpy(search->pattern, namePattern.c_str(), namePattern.size() + 1);
  search->attributeMask = attributes;
  search->stream = stream;
  return FindNext(search);
}

int FindNext(DirectorySearch* search) {
  DIR* stream = static_cast<DIR*>(search->stream);
  if (!stream) return DOS_NO_MORE_FILES;
  const uint8_t special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
  while (const dirent* entry = readdir(stream)) {
    const std::string shown = Utf8ToCp437(entry->d_name);
    if (!MatchesPattern(search->pattern, shown.c_str())) continue;
    if (shown.size() >= sizeof search->name) continue;
    struct stat st;
    if (fstatat(dirfd(stream), entry->d_name, &st, 0) != 0) continue;  // gone, or a broken link
    const uint8_t attribute = AttributesOf(entry->d_name, st, dirfd(stream));
    if (attribute & special & ~search->attributeMask) continue;
    std::memcpy(search->name, shown.c_str(), shown.size() + 1);
    search->attribute = attribute;
    search->size = static_cast<uint64_t>(st.st_size);
    return DOS_OK;
  }
  EndSearch(search);
  return DOS_NO_MORE_FILES;
}

void EndSearch(DirectorySearch* search) {
  if (search->stream) closedir(static_cast<DIR*>(search->stream));
  search->stream = nullptr;
}

int GetWorkingDirectory(char* buffer, size_t size) {
  if (size == 0) return DOS_PATH_NOT_FOUND;
  buffer[0] = '\0';
  char host[PATH_MAX];
  if (!getcwd(host, sizeof host) || host[0] != '/') return DOS_PATH_NOT_FOUND;
  const std::string shown = Utf8ToCp437(host);
  if (shown.size() >= size) return DOS_PATH_NOT_FOUND;
  std::memcpy(buffer, shown.c_str(), shown.size() + 1);
  return DOS_OK;
}

const FileCalls& CurrentFileCalls() { return *gFileCalls; }

const FileCalls& HostFileCalls() { return kHostFileCalls; }

void SetFileCalls(const FileCalls* calls) { gFileCalls = calls ? calls : &kHostFileCalls; }

int LastFileHostError() { return gLastHostError; }

int OpenFileCount() {
  int count = 0;
  for (const OpenFile& file : gFiles) count += file.used ? 1 : 0;
  return count;
}

bool HostPathLinksMayBeFollowed(const std::string& hostPath) {
  return hostPath.empty() || CheckLinks(hostPath) == DOS_OK;
}

}  // namespace pc
