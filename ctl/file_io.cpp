#include "ctl/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl/exit_codes.h"
#include "model/one_line_text.h"
#include "pc/dos_files.h"
#include "pc/whole_file.h"

int FileFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "kvtctl: %s: %s\n", OneLineText(path).c_str(), reason.c_str());
  return EXIT_FILE;
}

namespace {

// The reason of a failed file call: the host's words when a host error was behind it, else the
// DOS error's.
std::string DosFailureText(int dosError) {
  if (const int host = pc::LastFileHostError()) return std::strerror(host);
  switch (dosError) {
    case pc::DOS_FILE_NOT_FOUND:
      return "file not found";
    case pc::DOS_PATH_NOT_FOUND:
      return "path not found";
    case pc::DOS_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case pc::DOS_ACCESS_DENIED:
      return "access denied (a directory, a read-only file or no regular file)";
    case pc::DOS_INVALID_DRIVE:
      return "no such drive";
    default:
      return "error " + std::to_string(dosError);
  }
}

// What an entry that is no regular file is, as a reason: "" for a regular file.
std::string NoRegularFile(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO (a named pipe), not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
  return "is no regular file";
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int CheckFileMayBeWritten(const std::string& path, bool replace) {
  if (path.empty()) return FileFailure(path, std::strerror(ENOENT));
  if (!pc::HostPathLinksMayBeFollowed(path)) return FileFailure(path, PLANTED_LINK_TEXT);
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0) {
    struct stat st {};
    // A link that leads nowhere is replaced as a file is: the file is made where it leads.
    const bool dangling = stat(path.c_str(), &st) != 0;
    if (!dangling) {
      if (const std::string what = NoRegularFile(st); !what.empty()) return FileFailure(path, what);
    }
    if (!replace) return FileFailure(path, "exists; --force replaces it");
    if (dangling) return EXIT_DONE;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FileFailure(path, "is read-only");
    if (access(path.c_str(), W_OK) != 0) return FileFailure(path, std::strerror(errno));
    // A writable file is replaced, or written in place where its directory takes no new file.
    return EXIT_DONE;
  }
  if (errno != ENOENT) return FileFailure(path, std::strerror(errno));
  // The new file is made beside its name: the directory must be there and writable.
  const std::string directory = DirectoryOf(path);
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return FileFailure(path, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return FileFailure(path, std::strerror(ENOTDIR));
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    return FileFailure(
        path, "cannot make a file in " + OneLineText(directory) + ": " + std::strerror(error));
  }
  return EXIT_DONE;
}

int WriteWholeFile(const std::string& path, const void* bytes, size_t size, bool replace) {
  if (int code = CheckFileMayBeWritten(path, replace)) return code;
  if (int error = pc::WriteWholeHostFile(path.c_str(), bytes, size)) {
    return FileFailure(path, DosFailureText(error));
  }
  return EXIT_DONE;
}

int ReadWholeFile(const std::string& path, size_t maxSize, std::string* bytes) {
  if (path.empty()) return FileFailure(path, std::strerror(ENOENT));
  if (!pc::HostPathLinksMayBeFollowed(path)) return FileFailure(path, PLANTED_LINK_TEXT);
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileFailure(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return FileFailure(path, std::strerror(error));
  }
  if (const std::string what = NoRegularFile(st); !what.empty()) {
    close(fd);
    return FileFailure(path, what);
  }
  bytes->assign(maxSize + 1, '\0');
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return FileFailure(path, std::strerror(error));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
  return EXIT_DONE;
}
