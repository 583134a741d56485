#include "ctl/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl/exit_codes.h"
#include "pc/dos_files.h"
#include "pc/host/cp437.h"

namespace {

int FileFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "kvtctl: %s: %s\n", path.c_str(), reason.c_str());
  return EXIT_FILE;
}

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

}  // namespace

int CheckFileMayBeWritten(const std::string& path, bool replace) {
  struct stat st {};
  if (!replace && lstat(path.c_str(), &st) == 0) {
    return FileFailure(path, "exists; --force replaces it");
  }
  // The new file is made beside its name: the directory must be there and writable.
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return FileFailure(path, std::strerror(errno));
  }
  return EXIT_DONE;
}

int WriteWholeFile(const std::string& path, const void* bytes, size_t size, bool replace) {
  if (int code = CheckFileMayBeWritten(path, replace)) return code;
  // The file calls take the program's code page 437 names; a name is written as the host spells
  // it when it converts back unchanged.
  const std::string name = pc::Utf8ToCp437(path);
  if (pc::Cp437ToUtf8(name) != path) {
    return FileFailure(path, "the name has characters that the file calls cannot spell");
  }
  pc::FileHandle handle = 0;
  if (int error = pc::CreateFile(name.c_str(), &handle)) {
    return FileFailure(path, DosFailureText(error));
  }
  size_t written = 0;
  int error = pc::WriteBytes(handle, size, bytes, &written);
  if (error || written != size) {
    const std::string reason = error ? DosFailureText(error) : "not written whole";
    pc::DiscardFile(handle);
    return FileFailure(path, reason);
  }
  if ((error = pc::CloseFile(handle))) return FileFailure(path, DosFailureText(error));
  return EXIT_DONE;
}

int ReadWholeFile(const std::string& path, size_t maxSize, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileFailure(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return FileFailure(path, std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return FileFailure(path, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "no regular file");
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
